// A child process that toggles one file between two states for ever, by path saves. Arguments:
// the path and the JSON of `{ A: save, B: save }`, the save that leads to each state. It prints
// "ready" once loaded, waits for a line naming the state the file is in ('A' or 'B'), then
// toggles without printing anything: its parent kills it when it likes.
import { once } from 'node:events';

import { saveOnPath } from './save_calls.mjs';

const [path, savesJson] = process.argv.slice(2);
const saves = JSON.parse(savesJson);

process.stdout.write('ready\n');
process.stdin.setEncoding('utf8');
let [state] = await once(process.stdin, 'data');
state = state.trim();
for (;;) {
  state = state === 'A' ? 'B' : 'A';
  await saveOnPath(saves[state], path);
}
