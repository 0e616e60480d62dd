#!/usr/bin/env node
// Checks an unpacked .vsix:  node tools/check-package.js DIR
// Every file the manifest names is in it, and the client loads from the
// package's own node_modules (VS Code stubbed): the language client is
// inside the package, not only in the source tree.
'use strict';

const fs = require('fs');
const path = require('path');
const Module = require('module');

function fail(message) {
  process.stderr.write(`check-package: ${message}\n`);
  process.exit(1);
}

const root = path.resolve(process.argv[2] || '.', 'extension');
const manifestPath = path.join(root, 'package.json');
if (!fs.existsSync(manifestPath)) fail(`no extension/package.json in ${process.argv[2]}`);
const manifest = JSON.parse(fs.readFileSync(manifestPath, 'utf8'));
const c = manifest.contributes;
const named = [
  manifest.main,
  ...c.languages.map((l) => l.configuration),
  ...c.grammars.map((g) => g.path),
];
for (const f of named) if (!fs.existsSync(path.join(root, f))) fail(`${f} is not in the package`);

// Anything but the package itself would hide a missing module.
Module._initPaths();
Module.globalPaths.length = 0;
const stub = new Proxy(function () {}, {
  get: (t, k) => (k === '__esModule' ? false : stub),
  apply: () => stub,
  construct: () => stub,
});
const load = Module._load;
Module._load = function (request, parent, ...rest) {
  if (request === 'vscode') return stub;
  const resolved = Module._resolveFilename(request, parent, ...rest);
  if (path.isAbsolute(resolved) && !resolved.startsWith(root + path.sep))
    fail(`${request} was loaded from outside the package: ${resolved}`);
  return load.call(this, request, parent, ...rest);
};
let ext;
try {
  ext = require(path.join(root, manifest.main));
} catch (e) {
  fail(`${manifest.main} does not load: ${e.message}`);
}
if (typeof ext.activate !== 'function') fail(`${manifest.main} has no activate()`);
process.stdout.write(`check-package: ${named.length} files and the client load from the package\n`);
