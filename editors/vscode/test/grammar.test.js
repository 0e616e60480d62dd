// The grammar on lines of Tarnex BASIC: every token's text and innermost scope.
'use strict';

const { test, before } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const vsctm = require('vscode-textmate');
const oniguruma = require('vscode-oniguruma');

const GRAMMAR = path.join(__dirname, '..', 'syntaxes', 'tarnexbasic.tmLanguage.json');
let grammar;

before(async () => {
  const wasm = fs.readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm')).buffer;
  await oniguruma.loadWASM(wasm);
  const registry = new vsctm.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
      createOnigString: (s) => new oniguruma.OnigString(s),
    }),
    loadGrammar: async (scopeName) =>
      scopeName === 'source.tarnexbasic'
        ? vsctm.parseRawGrammar(fs.readFileSync(GRAMMAR, 'utf8'), GRAMMAR)
        : null,
  });
  grammar = await registry.loadGrammar('source.tarnexbasic');
});

// [text, innermost scope without ".tarnexbasic"] for every token that is not
// only blanks; the lines of `source` are read in order, as an editor does.
function tokens(source) {
  const out = [];
  let stack = vsctm.INITIAL;
  for (const line of source.split('\n')) {
    const r = grammar.tokenizeLine(line, stack);
    for (const t of r.tokens) {
      const text = line.slice(t.startIndex, t.endIndex);
      if (text.trim() === '') continue;
      out.push([text.trim(), t.scopes[t.scopes.length - 1].replace(/\.tarnexbasic$/, '')]);
    }
    stack = r.ruleStack;
  }
  return out;
}

const K = 'keyword.control';
const V = 'variable.other';
const T = 'variable.other.text';
const N = 'constant.numeric.decimal';
const H = 'constant.numeric.hex';
const F = 'support.function';
const EQ = 'keyword.operator.assignment';
const C = 'punctuation.separator.comma';
const SB = 'punctuation.definition.string.begin';
const SE = 'punctuation.definition.string.end';
const S = 'string.quoted.double';
const CP = 'punctuation.definition.comment';
const CQ = 'comment.line.quote';
const CR = 'comment.line.rem';
const PO = 'punctuation.parenthesis.open';
const PC = 'punctuation.parenthesis.close';

const cases = [
  ['keywords in upper case', 'IF x THEN', [['IF', K], ['x', V], ['THEN', K]]],
  ['keywords in mixed case', 'If x Then', [['If', K], ['x', V], ['Then', K]]],
  ['keywords in lower case', 'wend', [['wend', K]]],
  ['a keyword with $ is a text name', 'next$ = ""', [['next$', T], ['=', EQ], ['"', SB], ['"', SE]]],
  ['END IF is two keywords', 'END IF', [['END', K], ['IF', K]]],
  [
    'block and declaration keywords',
    'GLOBAL a(,), n AS Vec',
    [
      ['GLOBAL', 'storage.modifier'],
      ['a', V],
      ['(', PO],
      [',', C],
      [')', PC],
      [',', C],
      ['n', V],
      ['AS', 'keyword.other'],
      ['Vec', 'entity.name.type'],
    ],
  ],
  [
    'a function and its text result',
    'FUNCTION Name$(BYREF r)',
    [
      ['FUNCTION', 'storage.type.function'],
      ['Name$', 'entity.name.function'],
      ['(', PO],
      ['BYREF', 'storage.modifier'],
      ['r', V],
      [')', PC],
    ],
  ],
  ['END FUNCTION names nothing', 'END FUNCTION', [['END', K], ['FUNCTION', 'storage.type.function']]],
  ['a record type', 'TYPE Vec', [['TYPE', 'storage.type.type'], ['Vec', 'entity.name.type']]],
  [
    'word operators and booleans',
    'b = NOT a AND TRUE OR x MOD 2',
    [
      ['b', V],
      ['=', EQ],
      ['NOT', 'keyword.operator.word'],
      ['a', V],
      ['AND', 'keyword.operator.word'],
      ['TRUE', 'constant.language.boolean'],
      ['OR', 'keyword.operator.word'],
      ['x', V],
      ['MOD', 'keyword.operator.word'],
      ['2', N],
    ],
  ],
  ['REM starts a comment', 'rem hello', [['rem', CP], ['hello', CR]]],
  ['REM at the line end', 'REM', [['REM', CP]]],
  ['remark is a name', 'remark = 1', [['remark', V], ['=', EQ], ['1', N]]],
  ['rem$ is a text name', 'rem$ = a$', [['rem$', T], ['=', EQ], ['a$', T]]],
  [
    'REM after code',
    'x = 1: REM note',
    [['x', V], ['=', EQ], ['1', N], [':', 'punctuation.separator.statement'], ['REM', CP], ['note', CR]],
  ],
  ['a comment after code', 'x = 1 \' the "count"', [['x', V], ['=', EQ], ['1', N], ["'", CP], ['the "count"', CQ]]],
  [
    "a ' inside text",
    'PRINT "it\'s", 0, 0',
    [['PRINT', F], ['"', SB], ["it's", S], ['"', SE], [',', C], ['0', N], [',', C], ['0', N]],
  ],
  [
    '"" inside text',
    't$ = "say ""hi"""',
    [['t$', T], ['=', EQ], ['"', SB], ['say', S], ['""', 'constant.character.escape.quote'], ['hi', S], ['""', 'constant.character.escape.quote'], ['"', SE]],
  ],
  [
    'an unclosed text ends at its line',
    'PRINT "abc\nx = 2',
    [['PRINT', F], ['"', SB], ['abc', S], ['x', V], ['=', EQ], ['2', N]],
  ],
  [
    'numbers',
    'n = 12 + 3.5 + .5 + 1e-3 + 2.5E+10 + 010',
    [['n', V], ['=', EQ], ['12', N], ['+', 'keyword.operator.arithmetic'], ['3.5', N], ['+', 'keyword.operator.arithmetic'], ['.5', N], ['+', 'keyword.operator.arithmetic'], ['1e-3', N], ['+', 'keyword.operator.arithmetic'], ['2.5E+10', N], ['+', 'keyword.operator.arithmetic'], ['010', N]],
  ],
  ['hex numbers', 'c = &H1F + 0x1f + &hff', [['c', V], ['=', EQ], ['&H1F', H], ['+', 'keyword.operator.arithmetic'], ['0x1f', H], ['+', 'keyword.operator.arithmetic'], ['&hff', H]]],
  ['digits inside a name are the name', 'x1e3 = p2', [['x1e3', V], ['=', EQ], ['p2', V]]],
  ['a text variable', 'a$ = b$ + "x"', [['a$', T], ['=', EQ], ['b$', T], ['+', 'keyword.operator.arithmetic'], ['"', SB], ['x', S], ['"', SE]]],
  ['a command', 'SHOWSCREEN', [['SHOWSCREEN', F]]],
  ['a command in lower case', 'showscreen', [['showscreen', F]]],
  ['a command whose name starts another', 'GETTIMERALL()', [['GETTIMERALL', F], ['(', PO], [')', PC]]],
  [
    'a command with $',
    't$ = MID$(a$, 1, 2)',
    [['t$', T], ['=', EQ], ['MID$', F], ['(', PO], ['a$', T], [',', C], ['1', N], [',', C], ['2', N], [')', PC]],
  ],
  ['a command name in a longer name', 'PRINTER = KEYS', [['PRINTER', V], ['=', EQ], ['KEYS', V]]],
  [
    'the language\'s own functions',
    'n = VAL(STR$(n))',
    [['n', V], ['=', EQ], ['VAL', 'support.function.builtin'], ['(', PO], ['STR$', 'support.function.builtin'], ['(', PO], ['n', V], [')', PC], [')', PC]],
  ],
  [
    'key constants',
    'IF KEY(KEY_ESCAPE) THEN END',
    [['IF', K], ['KEY', F], ['(', PO], ['KEY_ESCAPE', 'support.constant'], [')', PC], ['THEN', K], ['END', K]],
  ],
  ['a named constant of a header', 'c = TRANSPARENT', [['c', V], ['=', EQ], ['TRANSPARENT', 'support.constant']]],
  ['an unknown key is a name', 'KEY_NOSUCH = 1', [['KEY_NOSUCH', V], ['=', EQ], ['1', N]]],
  [
    'comparisons and fields',
    'IF p.x <> 1 AND q <= 2 THEN',
    [['IF', K], ['p', V], ['.', 'punctuation.accessor'], ['x', V], ['<>', 'keyword.operator.comparison'], ['1', N], ['AND', 'keyword.operator.word'], ['q', V], ['<=', 'keyword.operator.comparison'], ['2', N], ['THEN', K]],
  ],
  [
    'a continued line',
    'PRINT a$, _',
    [['PRINT', F], ['a$', T], [',', C], ['_', 'punctuation.separator.continuation.line']],
  ],
  ['GOTO is left out', 'GOTO 10', [['GOTO', 'invalid.illegal'], ['10', N]]],
];

for (const [name, source, expected] of cases) {
  test(`grammar: ${name}`, () => {
    assert.deepStrictEqual(tokens(source), expected);
  });
}
