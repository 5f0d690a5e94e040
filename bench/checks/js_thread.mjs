// The time the JavaScript thread spends per call of readTags and of readMetadata, 16 calls in
// flight, the two taking turns over the library: that thread settles every call, so with the
// workers to spare it is what bounds the rate. Linux: the thread's run time from schedstat.
// argv: listFile; prints one JSON line of microseconds per call.
import { readFileSync } from 'node:fs';

import { readMetadata, readTags } from '../support/sonitag.mjs';

const { files } = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const paths = files.map((file) => file.path);
const IN_FLIGHT = 16;
const ROUNDS = 24;
const WARM_UP_ROUNDS = 4;

const runTime = () => Number(readFileSync(`/proc/self/task/${process.pid}/schedstat`, 'utf8').split(' ')[0]);

async function pass(read) {
  let next = 0;
  const lane = async () => {
    while (next < paths.length) await read(paths[next++]);
  };
  await Promise.all(Array.from({ length: IN_FLIGHT }, lane));
}

const readers = { readTags, readMetadata };
const nanoseconds = { readTags: 0, readMetadata: 0 };
for (let round = 0; round < ROUNDS; round++) {
  for (const [name, read] of Object.entries(readers)) {
    const started = runTime();
    await pass(read);
    if (round >= WARM_UP_ROUNDS) nanoseconds[name] += runTime() - started;
  }
}
const calls = paths.length * (ROUNDS - WARM_UP_ROUNDS);
process.stdout.write(`${JSON.stringify(Object.fromEntries(Object.entries(nanoseconds).map(([name, ns]) => [name, ns / 1000 / calls])))}\n`);
