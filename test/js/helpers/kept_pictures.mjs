// Run with --expose-gc: keeps the covers of a batch of reads, then lets them go, and prints what
// process.memoryUsage().external and the resident memory did, and whether every kept Buffer holds
// the bytes the file stores. argv: the path of an MP3 to build the files on, a scratch directory.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setImmediate as turn } from 'node:timers/promises';

import { sonitag } from './sonitag.mjs';

const [audioPath, dir] = process.argv.slice(2);
const audio = readFileSync(audioPath);

const synchsafe = (n) => Buffer.from([(n >> 21) & 0x7f, (n >> 14) & 0x7f, (n >> 7) & 0x7f, n & 0x7f]);
const frame = (id, body) => Buffer.concat([Buffer.from(id), synchsafe(body.length), Buffer.from([0, 0]), body]);
function image(size, seed) {
  const bytes = Buffer.alloc(size);
  for (let i = 0; i < size; i++) bytes[i] = (i * 31 + seed * 7) & 0xff;
  Buffer.from([0xff, 0xd8, 0xff, 0xe0]).copy(bytes);
  return bytes;
}
// An MP3 whose ID3v2.4 tag holds these pictures, the first its front cover.
function mp3With(images) {
  const frames = images.map((data, i) => frame('APIC', Buffer.concat([Buffer.from([3]), Buffer.from('image/jpeg\0'),
    Buffer.from([i === 0 ? 3 : 0]), Buffer.from(`picture ${i}\0`), data])));
  const body = Buffer.concat([frame('TIT2', Buffer.from('\x03Kept')), ...frames]);
  return Buffer.concat([Buffer.from('ID3'), Buffer.from([4, 0, 0]), synchsafe(body.length), body, audio]);
}

async function collect() {
  for (let i = 0; i < 6; i++) {
    globalThis.gc();
    await turn();
  }
}

const shapes = {
  // One cover that is nearly all of its tag: its Buffer shares the block it was read into.
  shared: [image(240000, 1)],
  // A cover beside larger pictures, and thumbnails beside each other: each is copied out.
  beside: [image(100000, 2), image(400000, 3), image(400000, 4)],
  thumbnails: [image(20000, 5), image(20000, 6), image(20000, 7), image(20000, 8)],
};
const FILES = 24;
const result = {};
for (const [shape, images] of Object.entries(shapes)) {
  const path = join(dir, `${shape}.mp3`);
  writeFileSync(path, mp3With(images));
  for (const [read, pick] of [
    ['readTags', async () => [(await sonitag.readTags(path)).image.data]],
    ['readMetadata', async () => (await sonitag.readMetadata(path)).tags[0].pictures.map((p) => p.data)],
  ]) {
    await pick();
    await collect();
    const start = process.memoryUsage();
    let kept = [];
    for (let i = 0; i < FILES; i++) kept.push(...(await pick()));
    await collect();
    const held = process.memoryUsage();
    const intact = kept.every((data, i) => data.equals(images[i % (kept.length / FILES)]));
    const keptBytes = kept.reduce((sum, data) => sum + data.length, 0);
    kept = null;
    await collect();
    const released = process.memoryUsage();
    result[`${shape}/${read}`] = {
      kept: keptBytes, intact, external: held.external - start.external, rss: held.rss - start.rss,
      left: released.external - start.external,
    };
  }
}
process.stdout.write(`${JSON.stringify(result)}\n`);
