// Records and test tables shared by the end-to-end tests of every container.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { fixture, fixturePath } from './files.mjs';
import sonitag from './sonitag.mjs';

// A record with every field, for the write tests; `changes` replaces fields.
export function fullRecord(image, changes = {}) {
  return {
    title: 'New Title',
    artists: ['First', 'Second'],
    album: 'New Album',
    year: 2024,
    genre: 'Electronic',
    track: { no: 7, of: 10 },
    albumArtists: ['The Band'],
    comment: 'New comment',
    disc: { no: 2, of: 3 },
    image,
    ...changes,
  };
}

// One test per fixture: the path form and the buffer form read the expected record.
export function testReadingFixtures(expectedRecords) {
  for (const [name, expected] of Object.entries(expectedRecords)) {
    test(`${name} from a path and from a buffer`, async () => {
      assert.deepEqual(await sonitag.readTags(fixturePath(name)), expected);
      assert.deepEqual(await sonitag.readTagsFromBuffer(fixture(name)), expected);
    });
  }
}
