// The grammar's command and constant lists: how they are read from the
// headers, and that the committed grammar holds exactly what the headers declare.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const tools = require('../tools/commands.js');

const FIXTURE = path.join(__dirname, 'fixtures', 'runtime');
const PREFIX = '(?i)\\b(?:';
const SUFFIX = ')(?![A-Za-z0-9_$])';

// The names a pattern of namesPattern() lists.
function listed(pattern) {
  assert.ok(pattern.startsWith(PREFIX) && pattern.endsWith(SUFFIX), `not a list: ${pattern}`);
  return pattern
    .slice(PREFIX.length, -SUFFIX.length)
    .split('|')
    .map((n) => n.replace(/\\\$/g, '$'));
}

test('commands: declarations in namespace __TARNEX__ of the included headers only', () => {
  // Left out: a function outside the namespace, a lower-case name, a
  // definition, a constexpr, a class member, a macro body, a header tarnex.h
  // does not include, and the keywords DIM and MOD. Overloads give one name.
  assert.deepStrictEqual(tools.readCommands(FIXTURE), [
    'GETNAME$',
    'KEY',
    'MID$',
    'SHOWIT',
    'STOPALL',
    'X_DRAW3D',
  ]);
});

test('commands: key rows and named header constants', () => {
  assert.deepStrictEqual(tools.readConstants(FIXTURE), [
    'GLOW',
    'KEY_BACKSLASH',
    'KEY_ESCAPE',
    'KEY_LEFT_CTRL',
  ]);
});

test('commands: the grammar lists what the run-time headers declare', () => {
  const grammar = JSON.parse(fs.readFileSync(tools.GRAMMAR, 'utf8'));
  assert.deepStrictEqual(
    listed(grammar.repository.commands.match),
    tools.readCommands(tools.DEFAULT_RUNTIME),
    'run `node tools/commands.js` after a header change',
  );
  assert.deepStrictEqual(
    listed(grammar.repository.constants.match),
    tools.readConstants(tools.DEFAULT_RUNTIME),
    'run `node tools/commands.js` after a key table or header change',
  );
});

// The compiler's own table (a build's lang/commandtable.cpp, made by cmdtable),
// when the environment names one: both readers must see the same names.
const table = process.env.TARNEX_COMMAND_TABLE;
test(
  "commands: the same names as the compiler's command table",
  { skip: table ? false : 'TARNEX_COMMAND_TABLE names no command table' },
  () => {
    const text = fs.readFileSync(table, 'utf8');
    const commands = [...text.matchAll(/^ {4}\{"([^"]+)", "[A-Za-z0-9_]+", "/gm)].map((m) => m[1]);
    const constants = [...text.matchAll(/^ {4}\{"([A-Z0-9_]+)", -?[0-9.e+]+, "/gm)].map((m) => m[1]);
    assert.ok(commands.length > 0, `${table} has no command rows`);
    const keywords = ['DIM', 'END', 'MOD'];
    assert.deepStrictEqual(
      tools.readCommands(tools.DEFAULT_RUNTIME),
      commands.filter((c) => !keywords.includes(c)).sort(),
    );
    assert.deepStrictEqual(tools.readConstants(tools.DEFAULT_RUNTIME), constants.sort());
  },
);

test("keywords: the grammar's keywords are the lexer's", () => {
  const lexer = path.join(tools.DEFAULT_RUNTIME, '..', 'lang', 'front', 'lexer.cpp');
  const text = fs.readFileSync(lexer, 'utf8');
  const rows = [...text.matchAll(/^\s*\{"([A-Z]+)", Tok::Kw\w+\},/gm)].map((m) => m[1]);
  assert.ok(rows.length > 0, `no keyword rows {"NAME", Tok::Kw...} in ${lexer}`);
  const grammar = JSON.parse(fs.readFileSync(tools.GRAMMAR, 'utf8'));
  const highlighted = grammar.repository.keywords.patterns.flatMap((p) => listed(p.match));
  assert.deepStrictEqual(highlighted.sort(), rows.sort());
});
