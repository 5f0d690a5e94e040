// Run with --expose-gc: prints whether every caller Buffer of a batch of calls is collected once
// the calls have settled, on the main thread and in a worker.
import { Worker, isMainThread, parentPort } from 'node:worker_threads';
import { sonitag } from './sonitag.mjs';

const count = 100;

// Its own function, so that no local of the caller still holds the last Buffers.
function startCalls(registry) {
  const promises = [];
  for (let i = 0; i < count; i++) {
    const audio = Buffer.alloc(1024, i);
    const image = Buffer.alloc(256, i);
    registry.register(audio, i);
    registry.register(image, i);
    promises.push(sonitag.writeTagsToBuffer(audio, { image: { data: image } }));
  }
  return promises;
}

async function collectedAfterCalls() {
  let collected = 0;
  const registry = new FinalizationRegistry(() => { collected++; });
  await Promise.allSettled(startCalls(registry));
  // Finalization callbacks run as tasks after a collection; a bounded number of rounds of
  // collecting and yielding lets them all run.
  for (let round = 0; round < 100 && collected < 2 * count; round++) {
    globalThis.gc();
    await new Promise((resolve) => setImmediate(resolve));
  }
  return collected === 2 * count;
}

if (isMainThread) {
  const worker = new Worker(new URL(import.meta.url));
  const inWorker = await new Promise((resolve, reject) => {
    worker.once('message', resolve);
    worker.once('error', reject);
  });
  console.log('main', await collectedAfterCalls(), 'worker', inWorker);
} else {
  parentPort.postMessage(await collectedAfterCalls());
}
