// The read records are built by functions compiled once per environment, or property by property
// where the host compiles no scripts; SONITAG_OBJECTS_BY_PROPERTY asks for the second way. Both
// ways give the same objects: keys and their order, values, Buffers and the Buffer a stored
// picture shares with the common image, and the same rejections.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { runNode } from './helpers/run_node.mjs';

const script = fileURLToPath(new URL('./helpers/read_records.mjs', import.meta.url));

async function readAll(env) {
  const { code, stdout, stderr } = await runNode([script], { env: { ...process.env, ...env } });
  assert.equal(code, 0, stderr);
  const lines = stdout.trim().split('\n');
  return { records: lines.slice(0, -1), calls: JSON.parse(lines.at(-1)) };
}

test('records built by the compiled functions and property by property are the same', async () => {
  const [made, byProperty] = await Promise.all([
    readAll({ SONITAG_OBJECTS_BY_PROPERTY: '' }),
    readAll({ SONITAG_OBJECTS_BY_PROPERTY: '1' }),
  ]);
  // Each way was taken.
  assert.ok(made.calls.made > 0);
  assert.deepEqual(made.calls.byFunction, { readTags: true, readMetadata: true });
  assert.deepEqual(byProperty.calls.byFunction, { readTags: false, readMetadata: false });
  assert.equal(made.records.length, byProperty.records.length);
  made.records.forEach((line, i) => assert.equal(line, byProperty.records[i]));
  // The common image and its stored picture are one Buffer, in both ways.
  assert.ok(made.records.some((line) => /"image",\{"prototype":true,"entries":\[\["data",\{"buffer":0,/.test(line) &&
    (line.match(/"buffer":0,/g) ?? []).length > 1));
});
