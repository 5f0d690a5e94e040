// The read records are built by functions compiled once per environment, or property by property
// where the host compiles no scripts; SONITAG_OBJECTS_BY_PROPERTY asks for the second way. Both
// ways give the same objects: keys and their order, values, Buffers and the Buffer a stored
// picture shares with the common image, and the same rejections.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { fixture } from './helpers/files.mjs';
import { runNode } from './helpers/run_node.mjs';
import { sonitag } from './helpers/sonitag.mjs';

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

// A FLAC file of the fixture's STREAMINFO and one Vorbis comment block of `fields`, no audio.
function flacWithComments(fields) {
  const streamInfo = Buffer.from(fixture('flac_metaflac.flac').subarray(4, 4 + 4 + 34));
  streamInfo[0] = 0; // STREAMINFO, not the last block
  const u32 = (n) => {
    const b = Buffer.alloc(4);
    b.writeUInt32LE(n);
    return b;
  };
  const vendor = Buffer.from('sonitag test');
  const body = Buffer.concat([u32(vendor.length), vendor, u32(fields.length),
    ...fields.flatMap((field) => [u32(Buffer.byteLength(field)), Buffer.from(field)])]);
  const header = Buffer.from([0x80 | 4, body.length >> 16, (body.length >> 8) & 0xff, body.length & 0xff]);
  return Buffer.concat([Buffer.from('fLaC'), streamInfo, header, body]);
}

test('a tag of more values than one call of a maker can take is read whole', async () => {
  // Some 100,000 values for readMetadata and 20,000 for readTags: more than a maker is called
  // with (the host puts the arguments of a call on the stack), so these are built property by
  // property.
  const count = 20000;
  const artists = Array.from({ length: count }, (_, i) => `Artist ${i}`);
  const file = flacWithComments(['TITLE=Many', ...artists.map((artist) => `ARTIST=${artist}`)]);
  const tags = await sonitag.readTagsFromBuffer(file);
  assert.equal(tags.title, 'Many');
  assert.deepEqual(tags.artists, artists);
  const metadata = await sonitag.readMetadataFromBuffer(file);
  assert.equal(metadata.tags.length, 1);
  assert.equal(metadata.tags[0].items.length, count + 1);
  assert.deepEqual(metadata.tags[0].items.at(-1), { key: 'ARTIST', text: `Artist ${count - 1}` });
  assert.deepEqual(metadata.common.artists, artists);
});
