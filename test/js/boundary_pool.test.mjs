import test from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { availableParallelism } from 'node:os';
import { Worker } from 'node:worker_threads';

import { packageEntryPath } from './helpers/sonitag.mjs';
import { runNode } from './helpers/run_node.mjs';

// The number of threads of the worker pool in this process, found by their name.
function poolThreads() {
  const name = (task) => {
    try {
      return readFileSync(`/proc/self/task/${task}/comm`, 'utf8').trim();
    } catch {
      return ''; // the thread has ended
    }
  };
  return readdirSync('/proc/self/task').filter((task) => name(task) === 'sonitag-worker').length;
}

test('loading the module starts one pool, which worker threads share', async () => {
  // Loaded by the import above, and no call made yet.
  const threads = poolThreads();
  assert.ok(threads >= 1 && threads <= availableParallelism(), `${threads} pool threads`);
  const worker = new Worker(
    `require(${JSON.stringify(packageEntryPath)}); require('node:worker_threads').parentPort.postMessage('loaded');`,
    { eval: true },
  );
  await new Promise((resolve, reject) => { worker.once('message', resolve); worker.once('error', reject); });
  assert.equal(poolThreads(), threads);
  await worker.terminate();
});

test('the affinity mask limits the pool to the processors the process may use', async () => {
  const script = `const { readdirSync, readFileSync } = require('node:fs');
    require(${JSON.stringify(packageEntryPath)});
    console.log((${poolThreads})());`;
  const { code, stdout, stderr } = await runNode(['-e', script], { launcher: ['taskset', '-c', '0'] });
  assert.equal(stderr, '');
  assert.equal(code, 0);
  assert.equal(stdout, '1\n');
});
