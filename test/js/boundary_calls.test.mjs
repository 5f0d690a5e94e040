import test from 'node:test';
import assert from 'node:assert/strict';

import { sonitag, notAudio, packageEntryPath } from './helpers/sonitag.mjs';
import { fileURLToPath } from 'node:url';

import { fixture } from './helpers/files.mjs';
import { runModule, runNode } from './helpers/run_node.mjs';

// One valid call of every function; none of the inputs is an audio file.
const calls = {
  readTags: () => sonitag.readTags('no-such-file.mp3'),
  readTagsFromBuffer: () => sonitag.readTagsFromBuffer(notAudio()),
  writeTags: () => sonitag.writeTags('no-such-file.mp3', { title: 'T' }),
  writeTagsToBuffer: () => sonitag.writeTagsToBuffer(notAudio(), { title: 'T' }),
  clearTags: () => sonitag.clearTags('no-such-file.mp3'),
  clearTagsToBuffer: () => sonitag.clearTagsToBuffer(notAudio()),
  readCoverImageFromBuffer: () => sonitag.readCoverImageFromBuffer(notAudio()),
  writeCoverImageToBuffer: () => sonitag.writeCoverImageToBuffer(notAudio(), Buffer.from([0xff, 0xd8, 0xff])),
  readCoverImageFromFile: () => sonitag.readCoverImageFromFile('no-such-file.mp3'),
  writeCoverImageToFile: () => sonitag.writeCoverImageToFile('no-such-file.mp3', Buffer.from([0xff, 0xd8, 0xff])),
  readMetadata: () => sonitag.readMetadata('no-such-file.mp3'),
  readMetadataFromBuffer: () => sonitag.readMetadataFromBuffer(notAudio()),
};

test('a failed operation rejects with a GenericFailure Error that has no cause', async (t) => {
  for (const [name, call] of Object.entries(calls)) {
    await t.test(name, async () => {
      const error = await call().then(
        (value) => assert.fail(`resolved with ${value}`),
        (rejection) => rejection,
      );
      assert.ok(error instanceof Error);
      assert.equal(error.code, 'GenericFailure');
      assert.equal(typeof error.message, 'string');
      assert.notEqual(error.message, '');
      assert.equal('cause' in error, false);
    });
  }
});

test('hundreds of calls in flight at once all settle', async () => {
  const names = Object.keys(calls).filter((name) => name.endsWith('Buffer'));
  const promises = [];
  for (let i = 0; i < 600; i++) promises.push(calls[names[i % names.length]]());
  const outcomes = await Promise.allSettled(promises);
  assert.equal(outcomes.length, 600);
  for (const outcome of outcomes) {
    assert.equal(outcome.status, 'rejected');
    assert.equal(outcome.reason.code, 'GenericFailure');
  }
});

test('changing or dropping the caller Buffers right after the call is harmless', async () => {
  // Each call works on the bytes as they were when it started or as the caller changed them: a
  // whole MP3, or zeros that are no audio at all. Either outcome is fine; anything else is not.
  const mp3 = fixture('plain.mp3');
  const promises = [];
  for (let i = 0; i < 200; i++) {
    const audio = Buffer.from(mp3);
    const image = Buffer.alloc(1024, 0xd8);
    promises.push(sonitag.writeTagsToBuffer(audio, { title: 'T', image: { data: image } }));
    promises.push(sonitag.writeCoverImageToBuffer(audio, image));
    audio.fill(0);
    image.fill(0);
  }
  for (const outcome of await Promise.allSettled(promises)) {
    if (outcome.status === 'rejected') {
      assert.equal(outcome.reason.code, 'GenericFailure');
      assert.match(outcome.reason.message, /Failed to read audio file$/);
    } else {
      assert.ok(Buffer.isBuffer(outcome.value) && outcome.value.length > mp3.length);
    }
  }
});

test('a call in flight keeps the process alive, which then exits by itself', async () => {
  // Nothing but the call holds the event loop: without it the process would exit at once.
  const { code, signal, stdout, stderr } = await runModule(`
    import { createRequire } from 'node:module';
    const sonitag = createRequire(import.meta.url)(${JSON.stringify(packageEntryPath)});
    sonitag.readTagsFromBuffer(Buffer.from('not audio')).catch((error) => console.log('settled', error.code));
    sonitag.readTags('no-such-file.mp3').catch((error) => console.log('settled', error.code));
  `);
  assert.equal(stderr, '');
  assert.deepEqual([code, signal], [0, null]);
  assert.equal(stdout, 'settled GenericFailure\nsettled GenericFailure\n');
});

test('process.exit with calls in flight exits cleanly', async () => {
  const { code, signal, stderr } = await runModule(`
    import { createRequire } from 'node:module';
    const sonitag = createRequire(import.meta.url)(${JSON.stringify(packageEntryPath)});
    for (let i = 0; i < 500; i++) {
      sonitag.writeTagsToBuffer(Buffer.alloc(2048, i), { title: 'T', image: { data: Buffer.alloc(64) } }).catch(() => {});
    }
    process.exit(7);
  `);
  assert.equal(stderr, '');
  assert.deepEqual([code, signal], [7, null]);
});

test('Buffers are released once their calls are done with them', async () => {
  // A call copies its Buffers when it is made and holds nothing of them afterwards, so they can be
  // collected while the call is still running. Checked on the main thread and in a worker.
  const script = fileURLToPath(new URL('./helpers/buffers_released.mjs', import.meta.url));
  const { code, stdout, stderr } = await runNode(['--expose-gc', script]);
  assert.equal(stderr, '');
  assert.equal(code, 0);
  assert.equal(stdout, 'main true worker true\n');
});
