// Peak RSS of one operation in a fresh process. argv: mode [path]
//   load            loads the module and reads nothing (the floor of every other mode)
//   read PATH       readTags(PATH)
//   buffer PATH     reads PATH into a Buffer and stops (the floor of buffer-write)
//   buffer-write PATH  reads PATH into a Buffer and writes a title into it with writeTagsToBuffer
import { readFileSync } from 'node:fs';

import { readTags, writeTagsToBuffer } from '../../index.mjs';

const [mode, path] = process.argv.slice(2);
const report = {};
if (mode === 'read') {
  report.title = (await readTags(path)).title;
} else if (mode === 'buffer' || mode === 'buffer-write') {
  const input = readFileSync(path);
  report.input = input.length;
  if (mode === 'buffer-write') {
    const output = await writeTagsToBuffer(input, { title: 'A longer title written by the check' });
    report.output = output.length;
  }
} else {
  await readTags(new URL('../../samples/mpeg.mp3', import.meta.url).pathname);
}
report.maxRssKb = process.resourceUsage().maxRSS;
process.stdout.write(`${JSON.stringify(report)}\n`);
