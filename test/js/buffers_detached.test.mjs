// A call takes the caller's bytes when it is made: whatever happens to the Buffer afterwards
// (its ArrayBuffer transferred away and collected, its bytes overwritten) does not reach the
// operation, which settles as for the bytes it was given.
import assert from 'node:assert/strict';
import test from 'node:test';

import { fixturePath } from './helpers/files.mjs';
import { runModule } from './helpers/run_node.mjs';
import { packageEntryPath } from './helpers/sonitag.mjs';

test('Buffers detached, collected or overwritten after the call do not reach it', async () => {
  const { code, signal, stdout, stderr } = await runModule(
    `
    import assert from 'node:assert/strict';
    import { readFileSync } from 'node:fs';
    import { createRequire } from 'node:module';
    const sonitag = createRequire(import.meta.url)(${JSON.stringify(packageEntryPath)});
    const audio = readFileSync(${JSON.stringify(fixturePath('mutagen_v24.mp3'))});
    const cover = readFileSync(${JSON.stringify(fixturePath('cover.png'))});

    // A Buffer over an ArrayBuffer of its own (not the shared pool), at an offset inside it.
    const ownCopy = (bytes, offset = 0) => {
      const buffer = Buffer.from(new ArrayBuffer(bytes.length + offset + 7), offset, bytes.length);
      bytes.copy(buffer);
      return buffer;
    };
    const detach = (buffer) => structuredClone(buffer.buffer, { transfer: [buffer.buffer] });
    const overwrite = (buffer) => buffer.fill(0);

    const expected = {
      read: await sonitag.readTagsFromBuffer(audio),
      written: await sonitag.writeTagsToBuffer(audio, { title: 'T', image: { data: cover } }),
      cover: await sonitag.readCoverImageFromBuffer(audio),
      metadata: await sonitag.readMetadataFromBuffer(audio),
    };
    for (const [name, spoil] of [['detached', detach], ['overwritten', overwrite]]) {
      for (let round = 0; round < 20; round++) {
        const offset = round % 3;
        const inputs = [ownCopy(audio, offset), ownCopy(audio, offset), ownCopy(cover, offset), ownCopy(audio, offset),
          ownCopy(audio, offset)];
        const calls = [
          sonitag.readTagsFromBuffer(inputs[0]),
          sonitag.writeTagsToBuffer(inputs[1], { title: 'T', image: { data: inputs[2] } }),
          sonitag.readCoverImageFromBuffer(inputs[3]),
          sonitag.readMetadataFromBuffer(inputs[4]),
        ];
        inputs.forEach(spoil);
        globalThis.gc();
        const [read, written, coverRead, metadata] = await Promise.all(calls);
        assert.deepEqual(read, expected.read, name);
        assert.ok(written.equals(expected.written), name);
        assert.ok(coverRead.equals(expected.cover), name);
        assert.deepEqual(metadata, expected.metadata, name);
      }
    }

    // A Buffer over a SharedArrayBuffer is read like any other.
    const shared = Buffer.from(new SharedArrayBuffer(audio.length + 3), 3);
    audio.copy(shared);
    assert.deepEqual(await sonitag.readTagsFromBuffer(shared), expected.read);
    assert.deepEqual(await sonitag.readMetadataFromBuffer(shared), expected.metadata);
    console.log('ok');
    `,
    ['--expose-gc'],
  );
  assert.equal(stderr, '');
  assert.deepEqual([code, signal], [0, null]);
  assert.equal(stdout, 'ok\n');
});
