// Prints what the four read functions give for each fixture, one JSON line per file and function:
// every key in its order, each value with its type, each Buffer by its bytes and by which object
// it is (so that a Buffer shared between two places shows), each rejection by code and message.
// The last line counts the calls of JSON.parse the add-on made, which it finds when loaded.
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';

const parse = JSON.parse;
let parses = 0;
JSON.parse = (...args) => {
  parses += 1;
  return parse(...args);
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

const names = readdirSync(fixturesDir).filter((name) => statSync(join(fixturesDir, name)).isFile()).sort();
let made = 0;
for (const name of names) {
  const path = join(fixturesDir, name);
  for (const [fn, argument] of [['readTags', path], ['readTagsFromBuffer', readFileSync(path)], ['readMetadata', path], ['readMetadataFromBuffer', readFileSync(path)]]) {
    let outcome;
    try {
      outcome = describe(await sonitag[fn](argument), new Map());
      made += 1;
    } catch (error) {
      outcome = { code: error.code, message: error.message };
    }
    process.stdout.write(`${JSON.stringify([name, fn, outcome])}\n`);
  }
}
process.stdout.write(`${JSON.stringify({ made, parses })}\n`);
