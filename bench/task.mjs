// One timed task of one contender, in a process of its own so that its peak RSS is its own.
// argv: contender task inFlight listFile; prints one JSON line with the measurement, and for a
// write how many files it replaced (gave a new inode) rather than changed in place.
import { closeSync, fdatasyncSync, openSync, readFileSync, statSync } from 'node:fs';

const [contenderName, task, inFlightText, listFile] = process.argv.slice(2);
const contender = await import(`./contenders/${contenderName}.mjs`);
const { files, cover } = JSON.parse(readFileSync(listFile, 'utf8'));
const inFlight = Number(inFlightText);
const coverBytes = cover ? readFileSync(cover) : undefined;

await contender.setup?.();

// A title of one length per file: `mark` tells the untimed first write from the timed second one.
const sameLengthTitle = (mark, i) => `${mark} title of one length, number ${i}`;
const longerTitle = (file, i) => contender.writeTitle(file.path, `A longer title written by the benchmark, number ${i}`);
const replaceCover = (file) => contender.replaceCover(file.path, coverBytes);
const work = {
  read: (file) => contender.read(file.path),
  'write-title': longerTitle,
  'same-length-title': (file, i) => contender.writeTitle(file.path, sameLengthTitle('B', i)),
  'replace-cover': replaceCover,
  // The same into files that the contender has written once before, laid out its own way.
  'second-title': longerTitle,
  'second-cover': replaceCover,
}[task];

async function pass(list, job = work) {
  const results = new Array(list.length);
  let next = 0;
  const lane = async () => {
    while (next < list.length) {
      const i = next;
      next += 1;
      results[i] = await job(list[i], i);
    }
  };
  await Promise.all(Array.from({ length: Math.min(inFlight, list.length) }, lane));
  return results;
}

// Reads warm up on a few files first; writes change their files, so each is timed once. A title
// of the same length is timed on files that already hold one written by the same contender.
if (task === 'read') await pass(files.slice(0, 10));
if (task === 'same-length-title') await pass(files, (file, i) => contender.writeTitle(file.path, sameLengthTitle('A', i)));
if (task.startsWith('second-')) await pass(files, (file, i) => contender.writeTitle(file.path, `First title, ${i}`));
// What the fresh copies and the untimed writes left dirty goes to the disk first, as it is in a
// library at rest, so that no timed save that syncs writes back the bytes of the copy.
if (task !== 'read') {
  for (const file of files) {
    const fd = openSync(file.path, 'r');
    fdatasyncSync(fd);
    closeSync(fd);
  }
}
const inodes = () => files.map((file) => statSync(file.path).ino);
const inodesBefore = inodes();
const started = process.hrtime.bigint();
const results = await pass(files);
const seconds = Number(process.hrtime.bigint() - started) / 1e9;
const replaced = inodes().filter((inode, i) => inode !== inodesBefore[i]).length;
const withCover = task === 'read' ? results.filter((r) => r.coverBytes > 0 && r.title).length : files.length;
const bytes = files.reduce((sum, file) => sum + file.size, 0);
process.stdout.write(`${JSON.stringify({ files: files.length, bytes, seconds, maxRssKb: process.resourceUsage().maxRSS, withCover, replaced })}\n`);
