// The $tarnexc problem matcher on what tarnexc writes: each message's first
// line gives the file, line, column, severity and message; the quoted source
// line, the caret line and the help lines give nothing.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');

const manifest = require('../package.json');
const FIXTURE = path.join(__dirname, 'fixtures', 'diagnostics');

const pattern = manifest.contributes.problemPatterns.find((p) => p.name === 'tarnexc');
const regexp = new RegExp(pattern.regexp);

// What VS Code takes from each line that the pattern matches.
function problems(text) {
  const out = [];
  for (const line of text.split('\n')) {
    const m = regexp.exec(line);
    if (!m) continue;
    out.push({
      file: m[pattern.file],
      line: Number(m[pattern.line]),
      column: Number(m[pattern.column]),
      severity: m[pattern.severity],
      message: m[pattern.message],
    });
  }
  return out;
}

const problem = (file, line, column, severity, message) => ({ file, line, column, severity, message });

test('matcher: the messages of `tarnexc check`', () => {
  // check.txt is `tarnexc check world.tbas` in the fixture's folder: an error in
  // an included file, a note, help lines, a warning and a line indented by a tab.
  const text = fs.readFileSync(path.join(FIXTURE, 'check.txt'), 'utf8');
  assert.deepStrictEqual(problems(text), [
    problem('world.tbas', 9, 6, 'error', 'text is not closed before the end of the line'),
    problem('lib/util.tbas', 2, 13, 'error', 'expected an expression, found the end of the line'),
    problem('world.tbas', 3, 4, 'error', 'ply_pos has 2 dimensions, 1 index given'),
    problem('world.tbas', 2, 8, 'note', 'ply_pos declared here'),
    problem('world.tbas', 4, 12, 'error', 'ply_vell is not declared'),
    problem('world.tbas', 7, 9, 'warning', 'local unused is never used'),
    problem('world.tbas', 9, 1, 'error', 't$ is not declared'),
  ]);
});

test('matcher: lines that are not messages, and paths with colons', () => {
  const cases = [
    ['too many errors: only the first 20 are shown', []],
    ['help: did you mean `ply_vel`?', []],
    // A quoted source line that holds such a text: the line as written or indented.
    ['    PRINT "a.tbas:1:2: error: x", 0, 0', []],
    ['PRINT "a.tbas:1:2: error: x", 0, 0', []],
    ["x = 1 ' from b.tbas:1:2: error: y", []],
    ['tarnexc: cannot read world.tbas: No such file or directory', []],
    [
      'C:\\games\\world.tbas:14:8: error: ply_pos has 2 dimensions, 1 index given',
      [problem('C:\\games\\world.tbas', 14, 8, 'error', 'ply_pos has 2 dimensions, 1 index given')],
    ],
    [
      'my game/world.tbas:1:1: warning: a: b: c',
      [problem('my game/world.tbas', 1, 1, 'warning', 'a: b: c')],
    ],
  ];
  for (const [line, expected] of cases) assert.deepStrictEqual(problems(line), expected, line);
});

// With TARNEXC naming a compiler, its own output on the fixture: every line
// that starts with a position is a problem, and names a file that exists
// from the folder the task runs in (the main file's).
const tarnexc = process.env.TARNEXC;
test(
  'matcher: the compiler at hand',
  { skip: tarnexc ? false : 'TARNEXC names no compiler' },
  () => {
    let text = '';
    try {
      execFileSync(tarnexc, ['check', 'world.tbas'], { cwd: FIXTURE, stdio: 'pipe' });
    } catch (e) {
      text = e.stderr.toString();
    }
    const positioned = text.split('\n').filter((l) => /^[^ ]+:\d+:\d+: /.test(l));
    const found = problems(text);
    assert.ok(found.length > 0, `no messages from ${tarnexc}:\n${text}`);
    assert.strictEqual(found.length, positioned.length, text);
    for (const p of found) {
      assert.ok(['error', 'warning', 'note'].includes(p.severity), p.severity);
      assert.ok(fs.existsSync(path.join(FIXTURE, p.file)), `${p.file} from ${FIXTURE}`);
    }
  },
);
