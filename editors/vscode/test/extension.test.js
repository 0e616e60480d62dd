// The extension under a fake VS Code: the server it starts, what it does when
// the server cannot start, and the tasks it offers and resolves.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert');
const { fakeWorld, loadExtension } = require('./fake_vscode');

const context = () => ({ subscriptions: [] });

async function activated(options) {
  const world = fakeWorld(options);
  await loadExtension(world).activate(context());
  return world;
}

test('extension: the server is `tarnexc lsp` from the setting, for Tarnex BASIC files', async () => {
  const world = await activated({ settings: { 'tarnexBasic.compilerPath': '/opt/tarnex/bin/tarnexc' } });
  assert.strictEqual(world.clients.length, 1);
  const c = world.clients[0];
  assert.deepStrictEqual(c.server, { command: '/opt/tarnex/bin/tarnexc', args: ['lsp'] });
  assert.ok(c.options.documentSelector.every((s) => s.language === 'tarnexbasic'));
  assert.strictEqual(c.state, 'running');
  assert.deepStrictEqual(world.warnings, []);
  // A server that ran is started again when it ends, but not for ever.
  const actions = [1, 2, 3, 4].map(() => c.options.errorHandler.closed().action);
  const { Restart, DoNotRestart } = world.languageclient.CloseAction;
  assert.deepStrictEqual(actions, [Restart, Restart, Restart, DoNotRestart]);
});

test('extension: a compiler without a server gives one warning and no restarts', async () => {
  const world = await activated({ serverStarts: false });
  assert.strictEqual(world.clients[0].server.command, 'tarnexc');
  assert.strictEqual(world.warnings.length, 1);
  assert.match(world.warnings[0], /`tarnexc lsp` did not start \(spawn tarnexc ENOENT\)/);
  assert.strictEqual(
    world.clients[0].options.errorHandler.closed().action,
    world.languageclient.CloseAction.DoNotRestart,
  );
  // The tasks do not need the server.
  assert.strictEqual(world.taskProviders.get('tarnexc').provideTasks().length, 4);
});

test('extension: a new compiler path restarts the server with it', async () => {
  const world = await activated();
  world.settings['tarnexBasic.compilerPath'] = 'build/lang/tarnexc';
  const other = { affectsConfiguration: (s) => s === 'editor.tabSize' };
  for (const l of world.configListeners) await l(other);
  assert.strictEqual(world.clients.length, 1);
  const ours = { affectsConfiguration: (s) => s === 'tarnexBasic.compilerPath' };
  for (const l of world.configListeners) await l(ours);
  assert.strictEqual(world.clients[0].state, 'stopped');
  // A relative path with a folder is the workspace folder's.
  assert.strictEqual(world.clients[1].server.command, '/home/ada/game/build/lang/tarnexc');
  await world.commands.get('tarnexBasic.restartServer')();
  assert.deepStrictEqual(
    world.clients.map((c) => c.state),
    ['stopped', 'stopped', 'running'],
  );
});

test('extension: the tasks for the file being edited', async () => {
  const world = await activated({ settings: { 'tarnexBasic.compilerPath': '/opt/tarnexc' } });
  const tasks = world.taskProviders.get('tarnexc').provideTasks();
  const seen = tasks.map((t) => ({
    name: t.name,
    process: t.execution.process,
    args: t.execution.args,
    cwd: t.execution.options.cwd,
    matchers: t.problemMatchers,
    build: t.group === world.vscode.TaskGroup.Build,
  }));
  const task = (name, args, build) => ({
    name,
    process: '/opt/tarnexc',
    args,
    cwd: '${fileDirname}',
    matchers: ['$tarnexc'],
    build,
  });
  assert.deepStrictEqual(seen, [
    task('build', ['build', '${fileBasename}'], true),
    task('build (release)', ['build', '${fileBasename}', '--release'], true),
    task('run', ['run', '${fileBasename}'], false),
    task('check', ['check', '${fileBasename}'], false),
  ]);
});

test('extension: tasks.json definitions', async () => {
  const world = await activated();
  const provider = world.taskProviders.get('tarnexc');
  const resolve = (definition) => {
    const t = provider.resolveTask({ definition, name: 'mine', scope: 1 });
    return t && { args: t.execution.args, cwd: t.execution.options.cwd };
  };
  const cases = [
    [{ command: 'run', file: 'game/main.tbas' }, { args: ['run', 'main.tbas'], cwd: '${workspaceFolder}/game' }],
    [{ command: 'build', file: 'main.tbas', release: true }, { args: ['build', 'main.tbas', '--release'], cwd: '${workspaceFolder}' }],
    [{ command: 'build', file: '/srv/g/w.tbas', args: ['-j', 2] }, { args: ['build', 'w.tbas', '-j', '2'], cwd: '/srv/g' }],
    [{ command: 'check', file: '${workspaceFolder}/src/w.tbas' }, { args: ['check', 'w.tbas'], cwd: '${workspaceFolder}/src' }],
    [{ command: 'emit' }, undefined],
    [{}, undefined],
  ];
  for (const [definition, expected] of cases)
    assert.deepStrictEqual(resolve({ type: 'tarnexc', ...definition }), expected, JSON.stringify(definition));
});
