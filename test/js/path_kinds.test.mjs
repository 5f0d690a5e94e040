// Paths that name something other than a regular file: every path function refuses a directory, a
// FIFO and a device at once, with the message it gives for a directory, and never waits on them or
// reads them without end.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { describe, test } from 'node:test';

import { fixture, scratch } from './helpers/files.mjs';
import { sonitag } from './helpers/sonitag.mjs';

const isADirectory = 'Is a directory (os error 21)';
const cover = Buffer.from([0xff, 0xd8, 0xff, 0xe0, 0, 0x10]);

// Each path function with the message it rejects a directory with.
const calls = [
  ['readTags', (p) => sonitag.readTags(p), 'Failed to guess file type'],
  ['readCoverImageFromFile', (p) => sonitag.readCoverImageFromFile(p), `Failed to read file: ${isADirectory}`],
  ['writeTags', (p) => sonitag.writeTags(p, { title: 'T' }), `Failed to open file: ${isADirectory}`],
  ['clearTags', (p) => sonitag.clearTags(p), `Failed to open file: ${isADirectory}`],
  ['writeCoverImageToFile', (p) => sonitag.writeCoverImageToFile(p, cover), `Failed to read file: ${isADirectory}`],
  ['readMetadata', (p) => sonitag.readMetadata(p), 'Failed to guess file type'],
];

function fifo(t) {
  const path = scratch(t).path('pipe');
  const made = spawnSync('mkfifo', [path]);
  assert.equal(made.status, 0, String(made.stderr));
  return path;
}

describe('paths that are no regular file', () => {
  const kinds = [
    ['a directory', (t) => scratch(t).path('.')],
    ['a FIFO nobody writes to', fifo],
    ['/dev/zero', () => '/dev/zero'],
  ];
  for (const [kind, make] of kinds) {
    if (kind === '/dev/zero' && !existsSync('/dev/zero')) continue;
    test(`${kind} is refused by every path function`, { timeout: 20_000 }, async (t) => {
      const path = make(t);
      for (const [name, call, message] of calls) {
        await assert.rejects(call(path), { code: 'GenericFailure', message }, name);
      }
    });
  }

  // Calls that waited on a FIFO used to hold their worker threads for good, and with them every
  // later call, buffer calls too.
  test('many calls on FIFOs at once leave the pool free', { timeout: 20_000 }, async (t) => {
    const path = fifo(t);
    const onFifo = [];
    for (let i = 0; i < 40; i++) onFifo.push(calls[i % calls.length][1](path));
    const settled = Promise.allSettled(onFifo);
    const read = await sonitag.readTagsFromBuffer(fixture('mutagen_v24.mp3'));
    assert.equal(typeof read.title, 'string');
    const outcomes = await settled;
    assert.ok(outcomes.every((outcome) => outcome.status === 'rejected'));
  });
});
