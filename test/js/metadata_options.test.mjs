// readMetadata's options through the boundary. `pictures: false` gives every picture, and the
// common image, with its size in place of its bytes, and everything else as a read with the
// bytes gives it: over every fixture, from a path and from a Buffer. `duration: 'exact'` is
// checked against ffmpeg's decoded sample counts in metadata_durations.test.mjs.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { fixturesDir } from './helpers/files.mjs';
import { sonitag } from './helpers/sonitag.mjs';

const fixtures = [
  ...readdirSync(fixturesDir).map((name) => join(fixturesDir, name)),
  ...readdirSync(join(fixturesDir, 'properties')).map((name) => join(fixturesDir, 'properties', name)),
].filter((path) => /\.(mp3|aac|m4a|mov|mp4|flac|ogg|opus|spx|wav|aiff?|aifc|wv|mpc|ape|tta|wma)$/.test(path)).sort();

// What a read with the bytes gives, described as a read without them should give it.
function described(metadata) {
  const picture = ({ data, ...rest }) => {
    const { kind, mimeType, description, width, height } = rest;
    const out = { kind, mimeType, description, size: data.length };
    if (width !== undefined) out.width = width;
    if (height !== undefined) out.height = height;
    return out;
  };
  const tags = metadata.tags.map((tag) => ({ ...tag, pictures: tag.pictures.map(picture) }));
  const common = { ...metadata.common };
  if (common.image) {
    const { data, ...image } = common.image;
    common.image = { ...image, size: data.length };
  }
  return { ...metadata, tags, common };
}

test('pictures: false gives each picture and the common image its size instead of its bytes, and all else alike', async () => {
  let pictures = 0;
  for (const path of fixtures) {
    let full;
    try {
      full = await sonitag.readMetadata(path);
    } catch {
      continue;  // damaged on purpose
    }
    const expected = described(full);
    const fromPath = await sonitag.readMetadata(path, { pictures: false });
    const fromBuffer = await sonitag.readMetadataFromBuffer(readFileSync(path), { pictures: false });
    assert.deepEqual(fromPath, expected, path);
    assert.deepEqual(fromBuffer, expected, path);
    for (const tag of fromPath.tags) {
      for (const described of tag.pictures) {
        ++pictures;
        assert.deepEqual(Object.keys(described).slice(0, 4), ['kind', 'mimeType', 'description', 'size'], path);
        assert.equal('data' in described, false, path);
      }
    }
    if (fromPath.common.image) assert.equal('data' in fromPath.common.image, false, path);
  }
  assert.ok(pictures > 20, `${pictures} pictures described`);
});
