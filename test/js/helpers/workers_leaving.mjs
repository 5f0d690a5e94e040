// Workers that leave with calls in flight, by process.exit and by terminate, while the main
// thread goes on calling; prints what the main thread's calls settled with.
import { Worker } from 'node:worker_threads';
import { sonitag, notAudio } from './sonitag.mjs';

const script = new URL('./worker_calls.mjs', import.meta.url);
const main = [];
for (let round = 0; round < 10; round++) {
  const exiting = new Worker(script, { workerData: { calls: 100, leave: 'exit' } });
  const terminated = new Worker(script, { workerData: { calls: 100, leave: 'terminate' } });
  terminated.once('message', () => terminated.terminate());
  for (let i = 0; i < 50; i++) main.push(sonitag.readTagsFromBuffer(notAudio()).catch((error) => error.code));
  await Promise.all([exiting, terminated].map((worker) => new Promise((resolve) => worker.once('exit', resolve))));
}
const codes = await Promise.all(main);
console.log(codes.length, [...new Set(codes)].join());
