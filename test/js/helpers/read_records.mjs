// Prints what the four read functions give for each fixture, one JSON line per file and function:
// every key in its order, each value with its type, each Buffer by its bytes and by which object
// it is (so that a Buffer shared between two places shows), each rejection by code and message.
// The last line counts the reads that gave a record and tells, for readTags and readMetadata,
// whether the title was stored by a compiled function.
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';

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
let titled;
for (const name of names) {
  const path = join(fixturesDir, name);
  for (const [fn, argument] of [['readTags', path], ['readTagsFromBuffer', readFileSync(path)], ['readMetadata', path], ['readMetadataFromBuffer', readFileSync(path)]]) {
    let outcome;
    try {
      const record = await sonitag[fn](argument);
      if (fn === 'readTags' && record.title !== undefined) titled ??= path;
      outcome = describe(record, new Map());
      made += 1;
    } catch (error) {
      outcome = { code: error.code, message: error.message };
    }
    process.stdout.write(`${JSON.stringify([name, fn, outcome])}\n`);
  }
}
// Which way made the objects: a setter of `title` on Object.prototype sees on the stack the
// compiled function that stores the property (named after the record), or no function of ours
// where Node-API stores it. The setter stores the property as the assignment would have.
async function titleStoredByFunction(read) {
  let stack = '';
  Object.defineProperty(Object.prototype, 'title', {
    configurable: true,
    set(value) {
      stack = new Error().stack;
      Object.defineProperty(this, 'title', { value, writable: true, enumerable: true, configurable: true });
    },
  });
  try {
    const record = await read(titled);
    if (!Object.hasOwn(record.title === undefined ? record.common : record, 'title')) throw new Error('no title read');
  } finally {
    delete Object.prototype.title;
  }
  return /\bat ApiAudioTags\b/.test(stack);
}
const byFunction = { readTags: await titleStoredByFunction(sonitag.readTags), readMetadata: await titleStoredByFunction(sonitag.readMetadata) };
process.stdout.write(`${JSON.stringify({ made, byFunction })}\n`);
