// The messages with which operations reject, for files and buffers that cannot be used.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { chmodSync, existsSync, readFileSync } from 'node:fs';
import { describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { fixture, fixturePath, scratch } from './helpers/files.mjs';
import sonitag from './helpers/sonitag.mjs';

const ENOENT = 'No such file or directory (os error 2)';
const EISDIR = 'Is a directory (os error 21)';
const EACCES = 'Permission denied (os error 13)';
const NUL = 'file name contained an unexpected NUL byte';

async function rejection(promise) {
  try {
    await promise;
  } catch (error) {
    assert.equal(error.code, 'GenericFailure');
    assert.ok(error instanceof Error);
    assert.equal(Object.hasOwn(error, 'cause'), false, 'no cause without one');
    return error.message;
  }
  assert.fail('the call resolved');
}

describe('paths that cannot be used', () => {
  const png = fixture('cover.png');
  const missing = '/nonexistent/sonitag/file.mp3';
  const directory = fileURLToPath(new URL('.', import.meta.url));
  const rows = [
    ['readTags', (p) => sonitag.readTags(p), `Failed to open file: ${ENOENT}`, 'Failed to guess file type', `Failed to open file: ${NUL}`],
    ['writeTags', (p) => sonitag.writeTags(p, { title: 'T' }), `Failed to open file: ${ENOENT}`, `Failed to open file: ${EISDIR}`, `Failed to open file: ${NUL}`],
    ['clearTags', (p) => sonitag.clearTags(p), `Failed to open file: ${ENOENT}`, `Failed to open file: ${EISDIR}`, `Failed to open file: ${NUL}`],
    ['readCoverImageFromFile', (p) => sonitag.readCoverImageFromFile(p), `Failed to read file: ${ENOENT}`, `Failed to read file: ${EISDIR}`, `Failed to read file: ${NUL}`],
    ['writeCoverImageToFile', (p) => sonitag.writeCoverImageToFile(p, png), `Failed to read file: ${ENOENT}`, `Failed to read file: ${EISDIR}`, `Failed to read file: ${NUL}`],
  ];
  for (const [name, call, onMissing, onDirectory, onNul] of rows) {
    test(name, async () => {
      assert.equal(await rejection(call(missing)), onMissing);
      assert.equal(await rejection(call(directory)), onDirectory);
      assert.equal(await rejection(call(`${fixturePath('plain.mp3')}\0.mp3`)), onNul);
    });
  }

  test('writeCoverImageToFile creates no file for a missing path', async (t) => {
    const path = scratch(t).path('new.mp3');
    await rejection(sonitag.writeCoverImageToFile(path, png));
    assert.equal(existsSync(path), false);
  });
});

// Beside its message every rejection says why, from one table, and where the system refused, its
// number, call and path, as Node's own file errors do: what a program switches on.
describe('what a program can switch on', () => {
  const details = async (promise) => {
    const error = await promise.then(() => assert.fail('the call resolved'), (e) => e);
    assert.equal(error.code, 'GenericFailure');
    return Object.fromEntries(['reason', 'errno', 'syscall', 'path'].filter((k) => Object.hasOwn(error, k)).map((k) => [k, error[k]]));
  };
  const missing = '/nonexistent/sonitag/file.mp3';
  const directory = fileURLToPath(new URL('.', import.meta.url));

  test('the system refused: its name as the reason, the negative number, the call and the path', async () => {
    const enoent = { reason: 'ENOENT', errno: -2, syscall: 'open', path: missing };
    for (const call of [sonitag.readTags, sonitag.writeTags, sonitag.clearTags, sonitag.readMetadata, sonitag.readCoverImageFromFile]) {
      assert.deepEqual(await details(call(missing, {})), enoent, call.name);
    }
    assert.deepEqual(await details(sonitag.writeTags(directory, {})), { reason: 'EISDIR', errno: -21, syscall: 'open', path: directory });
  });

  test('the library refused: its reason alone', async () => {
    const damagedFlac = Buffer.concat([Buffer.from('fLaC'), Buffer.alloc(40, 0xff)]);
    // Each call made when it is awaited: a rejection nobody waits for yet would be unhandled.
    const rows = [
      [() => sonitag.readTagsFromBuffer(Buffer.from('plain text')), 'UNKNOWN_FORMAT'],
      [() => sonitag.readMetadataFromBuffer(damagedFlac), 'DAMAGED'],
      [() => sonitag.writeTags(`${fixturePath('plain.mp3')}\0.mp3`, {}), 'INVALID_PATH'],
    ];
    for (const [call, reason] of rows) assert.deepEqual(await details(call()), { reason });
  });
});

describe('content that is not audio', () => {
  const empty = Buffer.alloc(0);
  const png = fixture('cover.png');
  const id3Only = Buffer.concat([Buffer.from('ID3\x04\x00\x00\x00\x00\x00\x0a'), Buffer.alloc(10)]);

  test('buffer forms', async () => {
    for (const bytes of [empty, png, id3Only, Buffer.from('plain text')]) {
      assert.equal(await rejection(sonitag.readTagsFromBuffer(bytes)), 'Failed to read audio file');
      assert.equal(await rejection(sonitag.readCoverImageFromBuffer(bytes)), 'Failed to read audio file');
      assert.equal(await rejection(sonitag.writeTagsToBuffer(bytes, {})), 'Failed to read audio file');
      assert.equal(await rejection(sonitag.clearTagsToBuffer(bytes)), 'Failed to read audio file');
      assert.equal(await rejection(sonitag.writeCoverImageToBuffer(bytes, png)),
        'Failed to write cover image to buffer: Failed to read audio file');
    }
  });

  test('path forms leave the file as it was', async (t) => {
    const path = scratch(t).write('cover.mp3', png);
    assert.equal(await rejection(sonitag.readTags(path)), 'Failed to read audio file');
    assert.equal(await rejection(sonitag.writeTags(path, { title: 'T' })), 'Failed to read audio file');
    assert.equal(await rejection(sonitag.clearTags(path)), 'Failed to read audio file');
    assert.equal(await rejection(sonitag.writeCoverImageToFile(path, png)),
      'Failed to write cover image to buffer: Failed to read audio file');
    assert.deepEqual(readFileSync(path), png);
  });

  test('a file is read by its content, not its name', async (t) => {
    const dir = scratch(t);
    assert.equal((await sonitag.readTags(dir.copy('mutagen_v24.mp3', 'song'))).title, 'Mutagen Title \u00e9');
  });
});

// Root ignores permission bits, so these run in a child process as an unprivileged user.
describe('files the process may read but not write', () => {
  const root = process.getuid?.() === 0;
  const setpriv = spawnSync('setpriv', ['--version']).status === 0;
  let options = root && !setpriv ? { skip: 'setpriv is not available to drop root' } : {};
  // chmod there sets the read-only attribute, which Wine run by root does not enforce either.
  if (process.platform === 'win32') options = { skip: 'Windows has no permission bits' };

  test('writing and clearing fail to open; reading works; nothing changes', options, (t) => {
    const dir = scratch(t);
    const path = dir.copy('mutagen_v24.mp3');
    chmodSync(path, 0o444);
    chmodSync(dir.path(''), 0o755);
    const script = `
      const sonitag = require(${JSON.stringify(fileURLToPath(new URL('../../index.js', import.meta.url)))});
      const path = ${JSON.stringify(path)};
      const settle = (p) => p.then((v) => ({ ok: v === null ? null : typeof v }), (e) => ({ error: e.message }));
      Promise.all([
        settle(sonitag.readTags(path)),
        settle(sonitag.writeTags(path, { title: 'T' })),
        settle(sonitag.clearTags(path)),
        settle(sonitag.writeCoverImageToFile(path, Buffer.from([0xff, 0xd8, 0xff]))),
        settle(sonitag.readCoverImageFromFile(path)),
      ]).then((r) => console.log(JSON.stringify(r)));`;
    const command = root ? 'setpriv' : process.execPath;
    const args = root ? ['--reuid=65534', '--regid=65534', '--clear-groups', process.execPath, '-e', script] : ['-e', script];
    const run = spawnSync(command, args, { encoding: 'utf8' });
    assert.equal(run.status, 0, run.stderr);
    assert.deepEqual(JSON.parse(run.stdout), [
      { ok: 'object' },
      { error: `Failed to open file: ${EACCES}` },
      { error: `Failed to open file: ${EACCES}` },
      { error: `Failed to write file: ${EACCES}` },
      { ok: 'object' },
    ]);
    assert.deepEqual(readFileSync(path), fixture('mutagen_v24.mp3'));
  });
});
