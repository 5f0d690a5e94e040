// Prints what the four read functions give for each fixture, one JSON line per file and function:
// every key in its order, each value with its type, each Buffer by its bytes and by which object
// it is (so that a Buffer shared between two places shows), each rejection by code and message.
// The last line counts the reads that gave a record and the calls of Array.prototype.push made
// while a read was in flight: the compiled functions make one for each entry of a list they build.
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';

const push = Array.prototype.push;
let reading = false;
let pushes = 0;
Array.prototype.push = function (...args) {
  if (reading) pushes += 1;
  return push.apply(this, args);
};
const { fixturesDir } = await import('./files.mjs');
const { sonitag } = await import('./sonitag.mjs');

function describe(value, buffers) {
  if (Buffer.isBuffer(value)) {
    if (!buffers.has(value)) buffers.set(value, buffers.size);
    return { buffer: buffers.get(value), sha1: createHash('sha1').update(value).digest('hex') };
  }
  if (Array.isArray(value)) return value.map((element) => describe(element, buffers));
  if (value !== null && typeof value === 'object') {
    return { prototype: Object.getPrototypeOf(value) === Object.prototype, entries: Object.entries(value).map(([key, field]) => [key, describe(field, buffers)]) };
  }
  return [typeof value, Object.is(value, -0) ? '-0' : value];
}

// Every fixture, those of the audio properties' folder too (the only Monkey's Audio file is there).
function fixtureNames(dir, prefix = '') {
  return readdirSync(dir).sort().flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? fixtureNames(path, `${prefix}${name}/`) : [`${prefix}${name}`];
  });
}
const names = fixtureNames(fixturesDir);
let made = 0;
for (const name of names) {
  const path = join(fixturesDir, name);
  for (const [fn, argument] of [['readTags', path], ['readTagsFromBuffer', readFileSync(path)], ['readMetadata', path], ['readMetadataFromBuffer', readFileSync(path)]]) {
    let outcome;
    try {
      reading = true;
      const record = await sonitag[fn](argument);
      reading = false;
      outcome = describe(record, new Map());
      made += 1;
    } catch (error) {
      reading = false;
      outcome = { code: error.code, message: error.message };
    }
    process.stdout.write(`${JSON.stringify([name, fn, outcome])}\n`);
  }
}
process.stdout.write(`${JSON.stringify({ made, pushes })}\n`);
