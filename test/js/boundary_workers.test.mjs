import test from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { Worker } from 'node:worker_threads';

import { sonitag, notAudio, exportOrder } from './helpers/sonitag.mjs';
import { runNode } from './helpers/run_node.mjs';

const workerScript = new URL('./helpers/worker_calls.mjs', import.meta.url);

function runWorker(calls) {
  return new Promise((resolve, reject) => {
    const worker = new Worker(workerScript, { workerData: { calls } });
    worker.once('message', resolve);
    worker.once('error', reject);
  });
}

test('the module loads in a worker thread and its calls settle there', async () => {
  const result = await runWorker(40);
  assert.deepEqual(result, { names: exportOrder, codes: ['GenericFailure'], settled: 40 });
});

test('two workers and the main thread call at once', async () => {
  const main = [];
  for (let i = 0; i < 200; i++) main.push(sonitag.clearTagsToBuffer(notAudio()));
  const [first, second, outcomes] = await Promise.all([runWorker(200), runWorker(200), Promise.allSettled(main)]);
  for (const result of [first, second]) assert.deepEqual(result, { names: exportOrder, codes: ['GenericFailure'], settled: 200 });
  assert.deepEqual([...new Set(outcomes.map((outcome) => outcome.reason?.code))], ['GenericFailure']);
});

test('workers that leave with calls in flight harm neither the process nor other calls', async () => {
  const script = fileURLToPath(new URL('./helpers/workers_leaving.mjs', import.meta.url));
  const { code, signal, stdout, stderr } = await runNode([script]);
  assert.equal(stderr, '');
  assert.deepEqual([code, signal], [0, null]);
  assert.equal(stdout, '500 GenericFailure\n');
});
