// A worker that loads the package itself and makes `workerData.calls` calls; it posts the
// exported names and the codes of the settled calls. With `workerData.leave` set it leaves as
// soon as the calls are started, by `process.exit` or by being terminated.
import { parentPort, workerData } from 'node:worker_threads';
import { sonitag, notAudio } from './sonitag.mjs';

const { calls, leave } = workerData;
// Leaving workers pass large Buffers, so that calls are still copying them as the worker goes.
const large = leave ? Buffer.alloc(4 << 20, 0x20) : null;
const promises = [];
for (let i = 0; i < calls; i++) {
  const audio = large ?? notAudio();
  promises.push(i % 2 === 0 ? sonitag.readTagsFromBuffer(audio) : sonitag.writeTagsToBuffer(audio, { image: { data: audio } }));
}
if (leave === 'exit') process.exit(0);
if (leave === 'terminate') parentPort.postMessage({ started: true });
const outcomes = await Promise.allSettled(promises);
parentPort.postMessage({
  names: Object.keys(sonitag),
  codes: [...new Set(outcomes.map((outcome) => outcome.reason?.code ?? outcome.status))],
  settled: outcomes.length,
});
