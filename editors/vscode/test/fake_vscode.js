// The parts of VS Code's API and of vscode-languageclient the extension uses,
// recording what it asks for, so that extension.js runs under plain node.
'use strict';

const Module = require('module');
const path = require('path');

function fakeWorld({ settings = {}, folder = '/home/ada/game', serverStarts = true } = {}) {
  const world = {
    settings: { ...settings },
    warnings: [],
    commands: new Map(),
    taskProviders: new Map(),
    configListeners: [],
    clients: [],
  };

  class Task {
    constructor(definition, scope, name, source, execution, problemMatchers) {
      Object.assign(this, { definition, scope, name, source, execution, problemMatchers });
    }
  }
  class ProcessExecution {
    constructor(process, args, options) {
      Object.assign(this, { process, args, options });
    }
  }
  const workspaceFolder = { uri: { fsPath: folder }, name: path.basename(folder), index: 0 };
  world.vscode = {
    Task,
    ProcessExecution,
    TaskScope: { Global: 1, Workspace: 2 },
    TaskGroup: { Build: { id: 'build' } },
    workspace: {
      workspaceFolders: [workspaceFolder],
      getWorkspaceFolder: () => workspaceFolder,
      getConfiguration: (section) => ({ get: (key) => world.settings[`${section}.${key}`] }),
      onDidChangeConfiguration: (listener) => {
        world.configListeners.push(listener);
        return { dispose() {} };
      },
    },
    window: {
      activeTextEditor: { document: { uri: { fsPath: `${folder}/main.tbas` } } },
      createOutputChannel: () => ({ dispose() {}, appendLine() {} }),
      showWarningMessage: (message) => {
        world.warnings.push(message);
        return Promise.resolve(undefined);
      },
    },
    commands: {
      registerCommand: (id, fn) => {
        world.commands.set(id, fn);
        return { dispose() {} };
      },
      executeCommand: () => Promise.resolve(),
    },
    tasks: {
      registerTaskProvider: (type, provider) => {
        world.taskProviders.set(type, provider);
        return { dispose() {} };
      },
    },
  };

  const CloseAction = { DoNotRestart: 1, Restart: 2 };
  const ErrorAction = { Continue: 1, Shutdown: 2 };
  class LanguageClient {
    constructor(id, name, server, options) {
      Object.assign(this, { id, name, server, options, state: 'new' });
      world.clients.push(this);
    }
    start() {
      if (!serverStarts) {
        this.state = 'failed';
        return Promise.reject(new Error('spawn tarnexc ENOENT'));
      }
      this.state = 'running';
      return Promise.resolve();
    }
    stop() {
      this.state = 'stopped';
      return Promise.resolve();
    }
    dispose() {
      this.state = 'disposed';
      return Promise.resolve();
    }
  }
  world.languageclient = { LanguageClient, CloseAction, ErrorAction };
  return world;
}

// extension.js, loaded afresh against a fake world.
function loadExtension(world) {
  const file = require.resolve('../extension.js');
  delete require.cache[file];
  delete require.cache[require.resolve('../tasks.js')];
  const load = Module._load;
  Module._load = function (request, ...rest) {
    if (request === 'vscode') return world.vscode;
    if (request === 'vscode-languageclient/node') return world.languageclient;
    return load.call(this, request, ...rest);
  };
  try {
    return require(file);
  } finally {
    Module._load = load;
  }
}

module.exports = { fakeWorld, loadExtension };
