// Makes the path saves it is sent, one at a time, and answers each with null or the message of the
// error: in a worker thread through messages, in a child process through lines of JSON. A request
// is `{ path, save }`, the save as helpers/save_calls.mjs describes it.
import { createInterface } from 'node:readline';
import { isMainThread, parentPort } from 'node:worker_threads';

import { saveOnPath } from './save_calls.mjs';

async function answer({ path, save }) {
  try {
    await saveOnPath(save, path);
    return null;
  } catch (error) {
    return error.message;
  }
}

if (isMainThread) {
  for await (const line of createInterface({ input: process.stdin })) {
    process.stdout.write(`${JSON.stringify(await answer(JSON.parse(line)))}\n`);
  }
} else {
  parentPort.on('message', async (request) => parentPort.postMessage(await answer(request)));
}
