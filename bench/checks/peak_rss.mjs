// Peak RSS of one operation in a fresh process. argv: mode [path] [cover]
//   load            loads the module and reads nothing (the floor of every other mode)
//   read PATH       readTags(PATH)
//   buffer PATH     reads PATH into a Buffer and stops (the floor of buffer-write)
//   buffer-write PATH  reads PATH into a Buffer and writes a title into it with writeTagsToBuffer
//   write-title PATH   writeTags(PATH) with a title longer than the stored one
//   write-cover PATH COVER  writeCoverImageToFile(PATH) with the image file COVER
// Prints the peak RSS and the milliseconds the operation took; a write also tells whether it
// replaced the file (a new inode) or changed it in place.
import { readFileSync, statSync } from 'node:fs';

import { packageDir, readTags, writeCoverImageToFile, writeTags, writeTagsToBuffer } from '../support/sonitag.mjs';

const [mode, path, cover] = process.argv.slice(2);
const title = 'A longer title written by the check';
const report = {};
const started = process.hrtime.bigint();
if (mode === 'read') {
  report.title = (await readTags(path)).title;
} else if (mode === 'buffer' || mode === 'buffer-write') {
  const input = readFileSync(path);
  report.input = input.length;
  if (mode === 'buffer-write') {
    const output = await writeTagsToBuffer(input, { title });
    report.output = output.length;
  }
} else if (mode === 'write-title' || mode === 'write-cover') {
  const inode = statSync(path).ino;
  if (mode === 'write-title') await writeTags(path, { title });
  else await writeCoverImageToFile(path, readFileSync(cover));
  report.replaced = statSync(path).ino !== inode;
} else {
  await readTags(`${packageDir}/samples/mpeg.mp3`);
}
report.ms = Number(process.hrtime.bigint() - started) / 1e6;
report.maxRssKb = process.resourceUsage().maxRSS;
process.stdout.write(`${JSON.stringify(report)}\n`);
