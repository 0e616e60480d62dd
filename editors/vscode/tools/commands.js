#!/usr/bin/env node
// The grammar's command and constant patterns, made from the run-time's
// public headers the way the compiler's command table reads them:
//
//   node tools/commands.js [RUNTIME_DIR]          rewrites the two patterns
//   node tools/commands.js --check [RUNTIME_DIR]  exit 1 when they are out of date
//
// RUNTIME_DIR defaults to the runtime/ folder of this checkout. A command is
// a function declared at namespace scope inside namespace __TARNEX__, in a
// header tarnex.h includes, whose name is upper case, digits and '_' ("MID_Str"
// is MID$); definitions, constexpr values and indented lines (class members,
// macro bodies) are not commands. DIM, END and MOD are keywords of the
// language and stay with the keywords. The named constants are the key
// table's KEY_ names and every header constant written
//   constexpr double kName = VALUE;  // NAME: what it is
'use strict';

const fs = require('fs');
const path = require('path');

const GRAMMAR = path.join(__dirname, '..', 'syntaxes', 'tarnexbasic.tmLanguage.json');
const DEFAULT_RUNTIME = path.join(__dirname, '..', '..', '..', 'runtime');
const KEYWORD_COMMANDS = new Set(['DIM', 'END', 'MOD']);

function isCommandName(name) {
  if (name.length > 4 && name.endsWith('_Str')) name = name.slice(0, -4);
  return /^[A-Z][A-Z0-9_]*$/.test(name);
}

function languageName(cppName) {
  return cppName.length > 4 && cppName.endsWith('_Str') ? cppName.slice(0, -4) + '$' : cppName;
}

// The function a declaration declares ("" when it is none).
function declaredName(decl) {
  const m = /([A-Za-z0-9_]*)\s*\(/.exec(decl);
  return m ? m[1] : '';
}

// The declarations at namespace scope of one header, each on one line.
function readDeclarations(text) {
  const out = [];
  let inTarnex = false;
  let pending = '';
  for (const line of text.split(/\r?\n/)) {
    if (line.startsWith('//')) continue;
    if (line.startsWith('namespace __TARNEX__')) inTarnex = true;
    if (line.startsWith('}') && line.includes('namespace')) inTarnex = false;
    if (line.startsWith('#')) {
      pending = '';
      continue;
    }
    const skipped =
      line === '' ||
      /^[ }]/.test(line) ||
      /^(namespace|extern|class|struct|template|using)/.test(line);
    if (skipped && pending === '') continue;
    const cut = line.indexOf('//');
    pending += (pending ? ' ' : '') + (cut < 0 ? line : line.slice(0, cut)).trim();
    if (!pending.includes(';') && !pending.includes('{')) continue;
    const decl = pending.replace(/ {2,}/g, ' ');
    pending = '';
    if (!decl.includes('{')) out.push({ text: decl, inTarnex });
  }
  return out;
}

// The headers tarnex.h includes, in its order.
function publicHeaders(runtimeDir) {
  const include = path.join(runtimeDir, 'include', 'tarnex');
  const top = fs.readFileSync(path.join(include, 'tarnex.h'), 'utf8');
  const headers = [];
  for (const line of top.split(/\r?\n/)) {
    const m = /^#include <tarnex\/([^>]+)>/.exec(line);
    if (m) headers.push(path.join(include, m[1]));
  }
  return headers;
}

// Every command of the language, sorted; keywords left out.
function readCommands(runtimeDir) {
  const names = new Set();
  for (const header of publicHeaders(runtimeDir)) {
    for (const d of readDeclarations(fs.readFileSync(header, 'utf8'))) {
      const cppName = declaredName(d.text);
      if (!d.inTarnex || !isCommandName(cppName) || d.text.startsWith('constexpr')) continue;
      names.add(languageName(cppName));
    }
  }
  return [...names].filter((n) => !KEYWORD_COMMANDS.has(n)).sort();
}

// The key table's KEY_ names and the headers' named constants, sorted.
function readConstants(runtimeDir) {
  const names = new Set();
  const keys = fs.readFileSync(path.join(runtimeDir, 'input', 'keytable.inc'), 'utf8');
  for (const line of keys.split(/\r?\n/)) {
    const m = /^\s*TARNEX_KEY\([^,]+,[^,]+, "(?:[^"\\]|\\.)*", ([A-Z0-9_]+)\)/.exec(line);
    if (m) names.add('KEY_' + m[1]);
  }
  for (const header of publicHeaders(runtimeDir)) {
    for (const line of fs.readFileSync(header, 'utf8').split(/\r?\n/)) {
      const m = /^constexpr double \w+ = [^;]+;\s*\/\/\s*([A-Z][A-Z0-9_]*): /.exec(line);
      if (m) names.add(m[1]);
    }
  }
  return [...names].sort();
}

function escape(name) {
  return name.replace(/\$/g, '\\$');
}

// One case-insensitive pattern for a list of whole names. A name ends where
// no name character or '$' follows, so GETTIMER does not take GETTIMERALL's
// start and PRINT does not take print$.
function namesPattern(names) {
  return '(?i)\\b(?:' + names.map(escape).join('|') + ')(?![A-Za-z0-9_$])';
}

function updatedGrammar(grammar, runtimeDir) {
  const g = JSON.parse(JSON.stringify(grammar));
  g.repository.commands.match = namesPattern(readCommands(runtimeDir));
  g.repository.constants.match = namesPattern(readConstants(runtimeDir));
  return g;
}

function main(argv) {
  const check = argv.includes('--check');
  const rest = argv.filter((a) => a !== '--check');
  const runtimeDir = rest[0] || DEFAULT_RUNTIME;
  const text = fs.readFileSync(GRAMMAR, 'utf8');
  const next = JSON.stringify(updatedGrammar(JSON.parse(text), runtimeDir), null, 2) + '\n';
  if (next === text) return 0;
  if (check) {
    process.stderr.write(
      'syntaxes/tarnexbasic.tmLanguage.json: the command or constant list differs from the ' +
        "run-time's headers; run `node tools/commands.js`\n",
    );
    return 1;
  }
  fs.writeFileSync(GRAMMAR, next);
  return 0;
}

module.exports = {
  readDeclarations,
  readCommands,
  readConstants,
  namesPattern,
  DEFAULT_RUNTIME,
  GRAMMAR,
};

if (require.main === module) process.exit(main(process.argv.slice(2)));
