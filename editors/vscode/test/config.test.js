// The language configuration's indentation rules, and the manifest's files.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');

const ROOT = path.join(__dirname, '..');
const manifest = require('../package.json');
const config = require('../language-configuration.json');

// As VS Code builds them: a pattern and its flags.
const rule = (r) => new RegExp(r.pattern, r.flags);
const increase = rule(config.indentationRules.increaseIndentPattern);
const decrease = rule(config.indentationRules.decreaseIndentPattern);

test('indentation: lines that open and close blocks', () => {
  // [line, indents the next line, is indented one less itself]
  const cases = [
    ['IF x > 0 THEN', true, false],
    ['  if x then   \' the first', true, false],
    ['IF x THEN REM when x', true, false],
    ['IF x THEN PRINT "a", 0, 0', false, false],
    ['IF a$ = "THEN" THEN', true, false],
    ['ELSEIF y THEN', true, true],
    ['ELSE', true, true],
    ['  Else \' otherwise', true, true],
    ['WHILE NOT done', true, false],
    ['REPEAT', true, false],
    ['FOR i = 1 TO 10 STEP 2', true, false],
    ['FOR i = 1 TO 3: PRINT i, 0, 0: NEXT', false, false],
    ['SELECT k$', true, false],
    ['CASE 1, 2 TO 4', true, true],
    ['DEFAULT', true, true],
    ['FUNCTION Move(BYREF x, y)', true, false],
    ['TYPE Vec', true, false],
    ['NATIVE "fast.cpp" FUNCTION Fast(x)', false, false],
    ['ENDIF', false, true],
    ['end if', false, true],
    ['WEND', false, true],
    ['ENDWHILE', false, true],
    ['END WHILE', false, true],
    ['UNTIL done', false, true],
    ['NEXT i', false, true],
    ['ENDSELECT', false, true],
    ['END SELECT', false, true],
    ['ENDFUNCTION', false, true],
    ['END FUNCTION', false, true],
    ['ENDTYPE', false, true],
    ['END TYPE', false, true],
    ['END', false, false],
    ['type$ = "x"', false, false],
    ['next$ = ""', false, false],
    ['for_each = 1', false, false],
    ['casey = 1', false, false],
    ['ending = 1', false, false],
    ["' FOR each sprite", false, false],
    ['REM WHILE it runs', false, false],
  ];
  for (const [line, opens, closes] of cases) {
    assert.strictEqual(increase.test(line), opens, `increase: ${line}`);
    assert.strictEqual(decrease.test(line), closes, `decrease: ${line}`);
  }
});

test('manifest: the files it names exist and agree', () => {
  const c = manifest.contributes;
  assert.ok(fs.existsSync(path.join(ROOT, manifest.main)), manifest.main);
  for (const l of c.languages) assert.ok(fs.existsSync(path.join(ROOT, l.configuration)), l.configuration);
  for (const g of c.grammars) {
    const grammar = JSON.parse(fs.readFileSync(path.join(ROOT, g.path), 'utf8'));
    assert.strictEqual(grammar.scopeName, g.scopeName);
    assert.ok(c.languages.some((l) => l.id === g.language), g.language);
  }
  for (const m of c.problemMatchers) {
    const name = m.pattern.replace(/^\$/, '');
    assert.ok(c.problemPatterns.some((p) => p.name === name), m.pattern);
  }
});
