// The memory of one read loop, in a process of its own (run with --expose-gc). argv: mode listFile
//   keep-image     keeps common.image.data of readMetadata for every file
//   keep-cover     keeps readTags' image.data for every file
//   keep-pictures  keeps every stored picture's data of readMetadata
//   in-a-row       readTags on every file, one after another, keeping nothing
//   in-flight      readMetadata on every file, 16 in flight, keeping nothing
// After a keeping loop the collector runs until the finalizers of what it freed have run; prints
// the bytes kept, the growth of RSS and of process.memoryUsage().external over the loop, the same
// for its second half alone, and the peak RSS above the process before the loop.
import { readFileSync } from 'node:fs';
import { setImmediate as turn } from 'node:timers/promises';

import { readMetadata, readTags } from '../support/sonitag.mjs';

const [mode, listFile] = process.argv.slice(2);
const { files } = JSON.parse(readFileSync(listFile, 'utf8'));
const paths = files.map((file) => file.path);

// Collections until what was freed has been finalized: Buffer finalizers run after the collection.
async function collect() {
  for (let i = 0; i < 4; i++) {
    globalThis.gc();
    await turn();
  }
}

const readers = {
  'keep-image': async (path) => [(await readMetadata(path)).common.image.data],
  'keep-cover': async (path) => [(await readTags(path)).image.data],
  'keep-pictures': async (path) => (await readMetadata(path)).tags.flatMap((tag) => tag.pictures.map((p) => p.data)),
  'in-a-row': async (path) => (await readTags(path), []),
  'in-flight': async (path) => (await readMetadata(path), []),
};
const read = readers[mode];

await readTags(paths[0]);
await collect();
const before = process.memoryUsage();
const kept = [];
let half = null;
if (mode === 'in-flight') {
  let next = 0;
  const lane = async () => {
    while (next < paths.length) await read(paths[next++]);
  };
  await Promise.all(Array.from({ length: 16 }, lane));
} else {
  for (const [i, path] of paths.entries()) {
    // Halfway, what the first half cost: the second half's growth is what a kept cover costs once
    // the pool holds what it keeps of the blocks the first half let go.
    if (i === paths.length >> 1) {
      await collect();
      half = { memory: process.memoryUsage(), kept: kept.reduce((sum, data) => sum + data.length, 0) };
    }
    kept.push(...(await read(path)));
  }
}
// The peak of this process's memory (not getrusage's, which a process started by a larger one
// inherits from it).
const peak = Number(/VmHWM:\s+(\d+) kB/.exec(readFileSync('/proc/self/status', 'utf8'))[1]) * 1024;
await collect();
const after = process.memoryUsage();
const keptBytes = kept.reduce((sum, data) => sum + data.length, 0);
process.stdout.write(`${JSON.stringify({
  kept: keptBytes, buffers: kept.length, rss: after.rss - before.rss, external: after.external - before.external,
  peakAbove: peak - before.rss,
  secondHalf: half && { kept: keptBytes - half.kept, rss: after.rss - half.memory.rss },
})}\n`);
