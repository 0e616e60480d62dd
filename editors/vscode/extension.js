// The Tarnex BASIC extension: the language client of `tarnexc lsp` and the
// tarnexc build, run and check tasks.
'use strict';

const path = require('path');
const vscode = require('vscode');
const { LanguageClient, CloseAction, ErrorAction } = require('vscode-languageclient/node');
const { TASK_TYPE, DEFAULT_TASKS, processFor } = require('./tasks');

let client;
let output;

// The setting, a name found on PATH or a path; a relative path with a
// folder in it is taken from the first workspace folder.
function compilerPath() {
  let p = vscode.workspace.getConfiguration('tarnexBasic').get('compilerPath') || 'tarnexc';
  if (p.startsWith('~/')) p = path.join(require('os').homedir(), p.slice(2));
  const folders = vscode.workspace.workspaceFolders;
  if (!path.isAbsolute(p) && /[\\/]/.test(p) && folders && folders.length > 0)
    p = path.join(folders[0].uri.fsPath, p);
  return p;
}

async function startClient() {
  const command = compilerPath();
  let started = false;
  let restarts = 0;
  const errorHandler = {
    error: () => ({ action: started ? ErrorAction.Continue : ErrorAction.Shutdown }),
    // A server that ends before it answered is not started again: the
    // compiler is missing or has no server; one that ran is, a few times.
    closed: () => ({
      action: started && ++restarts <= 3 ? CloseAction.Restart : CloseAction.DoNotRestart,
    }),
  };
  client = new LanguageClient(
    'tarnexBasic',
    'Tarnex BASIC',
    { command, args: ['lsp'] },
    {
      documentSelector: [
        { scheme: 'file', language: 'tarnexbasic' },
        { scheme: 'untitled', language: 'tarnexbasic' },
      ],
      outputChannel: output,
      errorHandler,
      initializationFailedHandler: () => false,
    },
  );
  try {
    await client.start();
    started = true;
  } catch (e) {
    const c = client;
    client = undefined;
    await c.dispose().catch(() => {});
    vscode.window
      .showWarningMessage(
        `Tarnex BASIC: the language server \`${command} lsp\` did not start ` +
          `(${(e && e.message) || e}). Highlighting and the tasks work without it.`,
        'Open Setting',
      )
      .then((choice) => {
        if (choice)
          vscode.commands.executeCommand('workbench.action.openSettings', 'tarnexBasic.compilerPath');
      });
  }
}

async function stopClient() {
  if (!client) return;
  const c = client;
  client = undefined;
  await c.stop().catch(() => {});
}

function makeTask(definition, label, scope) {
  const p = processFor(definition);
  if (!p) return undefined;
  const task = new vscode.Task(
    definition,
    scope || vscode.TaskScope.Workspace,
    label,
    TASK_TYPE,
    new vscode.ProcessExecution(compilerPath(), p.args, { cwd: p.cwd }),
    ['$tarnexc'],
  );
  if (definition.command === 'build') task.group = vscode.TaskGroup.Build;
  return task;
}

function taskProvider() {
  return {
    provideTasks() {
      const editor = vscode.window.activeTextEditor;
      const folder = editor && vscode.workspace.getWorkspaceFolder(editor.document.uri);
      return DEFAULT_TASKS.map((t) => makeTask(t.definition, t.label, folder));
    },
    resolveTask(task) {
      return makeTask(task.definition, task.name, task.scope);
    },
  };
}

async function activate(context) {
  output = vscode.window.createOutputChannel('Tarnex BASIC');
  context.subscriptions.push(
    output,
    vscode.tasks.registerTaskProvider(TASK_TYPE, taskProvider()),
    vscode.commands.registerCommand('tarnexBasic.restartServer', async () => {
      await stopClient();
      await startClient();
    }),
    vscode.workspace.onDidChangeConfiguration(async (e) => {
      if (!e.affectsConfiguration('tarnexBasic.compilerPath')) return;
      await stopClient();
      await startClient();
    }),
  );
  await startClient();
}

function deactivate() {
  return stopClient();
}

module.exports = { activate, deactivate };
