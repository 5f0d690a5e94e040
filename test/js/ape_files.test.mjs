// WavPack, Musepack and Monkey's Audio files end to end, and the APE tag of MP3 files: reading the
// fixtures, writing and clearing them, and what mutagen and wvunpack make of what we wrote.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, test } from 'node:test';

import { apeItem, apeTag, monkeysAudio, needsWvunpack, wvunpackVerifies } from './helpers/ape_files.mjs';
import { fixture, fixturePath, scratch, sha1 } from './helpers/files.mjs';
import { id3Frames, mutagenDump, needsMutagen } from './helpers/mutagen.mjs';
import sonitag from './helpers/sonitag.mjs';

const png = fixture('cover.png');
const jpg = fixture('cover.jpg');
const mac = monkeysAudio();

// Each file beside the bare audio it holds, which every save must keep byte for byte at the start.
const files = {
  'plain.wv': { bytes: fixture('plain.wv'), audio: fixture('plain.wv') },
  'wavpack_tagged.wv': { bytes: fixture('wavpack_tagged.wv'), audio: fixture('plain.wv') },
  'plain.mpc': { bytes: fixture('plain.mpc'), audio: fixture('plain.mpc') },
  'musepack_tagged.mpc': { bytes: fixture('musepack_tagged.mpc'), audio: fixture('plain.mpc') },
  'built.ape': { bytes: Buffer.concat([mac, apeTag([apeItem('Title', 'MAC Title'), apeItem('Track', '1/4')])]), audio: mac },
};

const expectedRecords = {
  'plain.wv': {},
  'wavpack_tagged.wv': {
    title: 'WV Title', artists: ['WV Artist', 'Guest'], album: 'WV Album', year: 2003, genre: 'Ambient',
    track: { no: 3, of: 12 }, albumArtists: ['WV Band'], comment: 'WV comment', disc: { no: 1, of: 2 },
  },
  'plain.mpc': {},
  'musepack_tagged.mpc': {
    title: 'MPC Title', artists: ['MPC Artist'], album: 'MPC Album', year: 1998, genre: 'Jazz', track: { no: 5 }, albumArtists: [],
  },
  'built.ape': { title: 'MAC Title', artists: [], track: { no: 1, of: 4 }, albumArtists: [] },
};

const record = {
  title: 'Caf\u00e9 \u266b',
  artists: ['One', 'Two', 'Three'],
  album: 'Written Album',
  year: 1987,
  genre: 'Ambient',
  track: { no: 4, of: 11 },
  albumArtists: ['Band', 'Guests'],
  comment: 'Written comment',
  disc: { no: 1, of: 1 },
  image: { data: png, mimeType: 'image/png', description: 'Not stored' },
};
const { image: _image, ...recordWithoutImage } = record;

const writtenItems = {
  Title: 'Caf\u00e9 \u266b', Artist: 'One', Artists: 'One, Two, Three', Album: 'Written Album', Year: '1987',
  Genre: 'Ambient', 'Album Artist': 'Band, Guests', Comment: 'Written comment', Track: '4/11', Disc: '1/1',
};

const atEnd = (bytes, text, fromEnd) => bytes.toString('latin1', bytes.length - fromEnd, bytes.length - fromEnd + text.length) === text;

describe('reading', () => {
  for (const [name, expected] of Object.entries(expectedRecords)) {
    test(`${name} from a path and from a buffer`, async (t) => {
      const path = scratch(t).write(name, files[name].bytes);
      assert.deepEqual(await sonitag.readTags(path), expected);
      assert.deepEqual(await sonitag.readTagsFromBuffer(files[name].bytes), expected);
    });
  }

  test('APE tags hold no cover: cover art items are not reported', async () => {
    assert.equal(await sonitag.readCoverImageFromFile(fixturePath('wavpack_tagged.wv')), null);
    assert.equal(await sonitag.readCoverImageFromBuffer(fixture('musepack_tagged.mpc')), null);
  });

  test('keys are read without regard to case, ALBUMARTIST too', async () => {
    const tag = apeTag([apeItem('TITLE', 'Upper'), apeItem('albumartist', 'Band'), apeItem('track', '2')]);
    assert.deepEqual(await sonitag.readTagsFromBuffer(Buffer.concat([fixture('plain.wv'), tag])),
      { title: 'Upper', artists: [], track: { no: 2 }, albumArtists: ['Band'] });
  });
});

describe('writing', () => {
  for (const [name, { bytes, audio }] of Object.entries(files)) {
    test(`${name}: mutagen reads what we wrote, the audio is unchanged`, needsMutagen, async (t) => {
      const written = await sonitag.writeTagsToBuffer(bytes, record);
      assert.deepEqual(written.subarray(0, audio.length), audio, 'the audio is where it was');
      assert.equal(written.toString('latin1', audio.length, audio.length + 8), 'APETAGEX');
      assert.ok(atEnd(written, 'APETAGEX', 32), 'the tag ends the file');
      assert.deepEqual(await sonitag.writeTagsToBuffer(written, record), written, 'saving again gives the same bytes');

      const path = scratch(t).write(name, bytes);
      await sonitag.writeTags(path, record);
      assert.deepEqual(readFileSync(path), written, 'the path form writes the bytes of the buffer form');
      const items = mutagenDump(path).ape;
      for (const [key, value] of Object.entries(writtenItems)) assert.equal(items[key], value, key);
      assert.deepEqual(await sonitag.readTags(path), recordWithoutImage, 'the cover is not stored');
      assert.equal(await sonitag.readCoverImageFromFile(path), null);
    });
  }

  test('items sonitag does not map survive, cover art among them; wvunpack still verifies', needsMutagen, async (t) => {
    const path = scratch(t).copy('wavpack_tagged.wv');
    const before = mutagenDump(path).ape;
    await sonitag.writeTags(path, { title: 'Changed' });
    const after = mutagenDump(path).ape;
    assert.deepEqual(after, { ...before, Title: 'Changed' });
    assert.equal(after['Cover Art (Front)'].sha1, before['Cover Art (Front)'].sha1);
    if (!needsWvunpack.skip) assert.ok(wvunpackVerifies(path));
  });

  test('WavPack files still verify after every kind of save', needsWvunpack, async (t) => {
    const dir = scratch(t);
    for (const [name, save] of [
      ['written.wv', (p) => sonitag.writeTags(p, record)],
      ['cleared.wv', (p) => sonitag.clearTags(p)],
      ['cover.wv', (p) => sonitag.writeCoverImageToFile(p, jpg)],
    ]) {
      const path = dir.copy('wavpack_tagged.wv', name);
      await save(path);
      assert.ok(wvunpackVerifies(path), name);
    }
  });

  test('a cover written into an APE-tagged file is not stored', async () => {
    for (const [name, { bytes }] of Object.entries(files)) {
      const withCover = await sonitag.writeCoverImageToBuffer(bytes, png);
      assert.deepEqual(withCover, await sonitag.writeTagsToBuffer(bytes, {}), name);
    }
  });

  test('the new tag goes before an ID3v1 tag, which is kept', needsMutagen, async (t) => {
    const v1 = Buffer.concat([Buffer.from('TAG'), Buffer.from('V1 Title'), Buffer.alloc(114), Buffer.from([0, 0, 255])]);
    const path = scratch(t).write('v1.wv', Buffer.concat([fixture('plain.wv'), v1]));
    await sonitag.writeTags(path, { title: 'APE' });
    const bytes = readFileSync(path);
    assert.deepEqual(bytes.subarray(-128), v1);
    assert.ok(atEnd(bytes, 'APETAGEX', 160));
    const dump = mutagenDump(path);
    assert.equal(dump.ape.Title, 'APE');
    assert.equal(dump.id3v1, v1.toString('hex'));
  });

  test('a read-only item is kept through writing and clearing', needsMutagen, async (t) => {
    const locked = Buffer.concat([fixture('plain.wv'), apeTag([apeItem('Title', 'Locked', 1), apeItem('Album', 'Open')])]);
    const written = await sonitag.writeTagsToBuffer(locked, { title: 'New', album: 'New album' });
    assert.deepEqual(await sonitag.readTagsFromBuffer(written),
      { title: 'Locked', artists: [], album: 'New album', albumArtists: [] });
    const path = scratch(t).write('locked.wv', locked);
    await sonitag.clearTags(path);
    assert.deepEqual(mutagenDump(path).ape, { Title: 'Locked' });
  });
});

describe('clearing', () => {
  test('removes the APE tag and leaves the bare audio', async (t) => {
    for (const [name, { bytes, audio }] of Object.entries(files)) {
      const cleared = await sonitag.clearTagsToBuffer(bytes);
      assert.deepEqual(cleared, audio, name);
      assert.deepEqual(await sonitag.readTagsFromBuffer(cleared), {});
    }
    const path = scratch(t).copy('wavpack_tagged.wv');
    await sonitag.clearTags(path);
    assert.deepEqual(readFileSync(path), fixture('plain.wv'));
  });
});

describe('leading ID3v2 tags', () => {
  test('an MP3 keeps its ID3v2, APE and ID3v1 tags, each in its place', needsMutagen, async (t) => {
    const path = scratch(t).copy('ape_id3_mixed.mp3');
    const before = mutagenDump(path);
    await sonitag.writeTags(path, { title: 'New ID3 title' });
    const after = mutagenDump(path);
    assert.deepEqual(id3Frames(after).TIT2[0].text, ['New ID3 title']);
    assert.deepEqual(id3Frames(after).TPE1[0].text, ['ID3 Artist']);
    // Mapped keys are written under their own names; everything else as it was.
    const { ARTIST, ALBUMARTIST, ...unmapped } = before.ape;
    assert.deepEqual(after.ape, { ...unmapped, Artist: ARTIST, 'Album Artist': ALBUMARTIST });
    assert.equal(after.id3v1, before.id3v1);
    assert.ok(atEnd(readFileSync(path), 'APETAGEX', 160), 'the APE tag stays before the ID3v1 tag');
    assert.equal((await sonitag.readTags(path)).title, 'New ID3 title');
  });

  test('a Musepack file with a non-empty ID3v2 tag cannot be saved', async () => {
    const bytes = fixture('musepack_id3v2.mpc');
    assert.deepEqual(await sonitag.readTagsFromBuffer(bytes), expectedRecords['musepack_tagged.mpc']);
    await assert.rejects(sonitag.writeTagsToBuffer(bytes, { title: 'T' }), {
      code: 'GenericFailure',
      message: 'Failed to write audio to buffer: Attempted to write a tag to a format that does not support it',
    });
    await assert.rejects(sonitag.clearTagsToBuffer(bytes), {
      message: 'Failed to write audio file: Attempted to write a tag to a format that does not support it',
    });
  });

  test('a Monkey\'s Audio file loses its ID3v2 tag on every save', async () => {
    const musepack = fixture('musepack_id3v2.mpc');
    const id3v2 = musepack.subarray(0, musepack.length - fixture('musepack_tagged.mpc').length);
    const written = await sonitag.writeTagsToBuffer(Buffer.concat([id3v2, mac]), { title: 'T' });
    assert.deepEqual(written, Buffer.concat([mac, apeTag([apeItem('Title', 'T')])]));
  });
});

describe('damaged files', () => {
  const plain = fixture('plain.wv');
  const cases = {
    ape_size_beyond_file: Buffer.concat([plain, apeTag([apeItem('Title', 'T')], { footerSize: 1 << 30 })]),
    ape_count_beyond_items: Buffer.concat([plain, apeItem('Title', 'T'),
      Buffer.from('APETAGEX'), Buffer.from([0xd0, 7, 0, 0, 46, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f, 0, 0, 0, 0x80]), Buffer.alloc(8)]),
    ape_key_invalid: Buffer.concat([plain, apeTag([apeItem('T\u0001tle', 'T')])]),
    ape_item_truncated: Buffer.concat([plain, apeTag([apeItem('Title', 'T').subarray(0, 10)])]),
    mac_shorter_than_its_header: mac.subarray(0, 60),
  };
  for (const [name, bytes] of Object.entries(cases)) {
    test(`${name} fails to read and is never written`, async () => {
      await assert.rejects(sonitag.readTagsFromBuffer(bytes), { message: 'Failed to read audio file' });
      await assert.rejects(sonitag.writeTagsToBuffer(bytes, { title: 'T' }), { message: 'Failed to read audio file' });
    });
  }
});
