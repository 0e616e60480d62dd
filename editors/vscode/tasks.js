// How a tarnexc task definition becomes a process: the program runs in the
// main file's folder, where its messages' file names start (an included file
// is named from the main file's folder), so the problem matcher resolves them
// from the task's working directory. No VS Code API here.
'use strict';

const path = require('path');

const TASK_TYPE = 'tarnexc';
const COMMANDS = ['build', 'run', 'check'];

// The tasks offered for the file being edited.
const DEFAULT_TASKS = [
  { label: 'build', definition: { type: TASK_TYPE, command: 'build' } },
  { label: 'build (release)', definition: { type: TASK_TYPE, command: 'build', release: true } },
  { label: 'run', definition: { type: TASK_TYPE, command: 'run' } },
  { label: 'check', definition: { type: TASK_TYPE, command: 'check' } },
];

// { args, cwd } for a definition, or null when it names no command tarnexc
// has. `file` may use VS Code's variables; a relative one is taken from the
// workspace folder. Without `file`, the file being edited.
function processFor(definition) {
  if (!definition || !COMMANDS.includes(definition.command)) return null;
  let file = definition.file;
  let cwd, base;
  if (!file) {
    cwd = '${fileDirname}';
    base = '${fileBasename}';
  } else {
    if (!file.startsWith('${') && !path.isAbsolute(file)) file = '${workspaceFolder}/' + file;
    cwd = path.dirname(file);
    base = path.basename(file);
  }
  const args = [definition.command, base];
  if (definition.release) args.push('--release');
  if (Array.isArray(definition.args)) args.push(...definition.args.map(String));
  return { args, cwd };
}

module.exports = { TASK_TYPE, DEFAULT_TASKS, processFor };
