// Writes a title, or a cover, into the file at argv[2] and prints what this process read and wrote
// meanwhile, from /proc/self/io: rchar and wchar count the bytes through read and write calls (and
// copy_file_range), read_bytes and write_bytes the bytes the storage layer fetched and was sent;
// and the milliseconds the save took. argv: path limits variant [cover]. The title is longer than
// the one stored ("longer") or as long ("same-length"); "cover" puts the image at the path `cover`
// in the place of the stored cover. A first write stores a title and warms the module up. The
// file then leaves the page cache (through the limits binary), so that read_bytes counts what the
// measured write fetched. Also tells whether the save replaced the file (a new inode) or changed
// it in place. With "metadata" as a fifth argument, the saves go through writeMetadata.
import { execFileSync } from 'node:child_process';
import { readFileSync, statSync } from 'node:fs';

import { writeCoverImageToFile, writeMetadata, writeTags as writeTagsOnly } from '../support/sonitag.mjs';

const [path, limits, variant, coverPath, api] = process.argv.slice(2);
const throughMetadata = api === 'metadata';
const writeTags = throughMetadata ? writeMetadata : writeTagsOnly;
const writeCover = throughMetadata ? (file, data) => writeMetadata(file, { image: { data } }) : writeCoverImageToFile;
const title = 'A longer title written by the check';
const counters = () => Object.fromEntries(readFileSync('/proc/self/io', 'utf8').trim().split('\n').map((line) => {
  const [name, value] = line.split(': ');
  return [name, Number(value)];
}));
await writeTags(path, { title: variant === 'same-length' ? title.toUpperCase() : 'warm up the module and the pool' });
execFileSync(limits, ['evict', path]);
const inode = statSync(path).ino;
// Reading the counters is itself a read, which the measured difference would count.
const ownRead = -counters().rchar + counters().rchar;
const cover = variant === 'cover' ? readFileSync(coverPath) : null;
const before = counters();
const started = performance.now();
await (cover ? writeCover(path, cover) : writeTags(path, { title }));
const ms = performance.now() - started;
const after = counters();
const moved = (name) => after[name] - before[name] - (name === 'rchar' ? ownRead : 0);
process.stdout.write(`${JSON.stringify({
  rchar: moved('rchar'), wchar: moved('wchar'), readBytes: moved('read_bytes'), writeBytes: moved('write_bytes'),
  replaced: statSync(path).ino !== inode, ms,
})}\n`);
