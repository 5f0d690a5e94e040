// Many calls in flight at once, on the main thread and in four worker threads together: every
// one settles, with the result it must have.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Worker } from 'node:worker_threads';

import { runMixedCalls } from './helpers/load_calls.mjs';

const CALLS = 2000;
const helper = new URL('./helpers/load_calls.mjs', import.meta.url);

function inWorker(count) {
  return new Promise((resolve, reject) => {
    const worker = new Worker(helper, { workerData: { loadCalls: count } });
    worker.once('message', resolve);
    worker.once('error', reject);
  });
}

test(`${CALLS} mixed calls at once on the main thread`, async () => {
  assert.deepEqual(await runMixedCalls(CALLS), { right: CALLS, firstWrong: null });
});

test(`${CALLS} mixed calls at once on the main thread and in each of four workers`, async () => {
  const all = await Promise.all([runMixedCalls(CALLS), inWorker(CALLS), inWorker(CALLS), inWorker(CALLS), inWorker(CALLS)]);
  for (const result of all) assert.deepEqual(result, { right: CALLS, firstWrong: null });
});
