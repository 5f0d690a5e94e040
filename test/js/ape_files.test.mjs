// WavPack, Musepack and Monkey's Audio files end to end, and the APE tag of MP3 files: reading the
// fixtures, writing and clearing them, their covers, and what mutagen, wvunpack and ffprobe make
// of what we wrote.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { describe, test } from 'node:test';

import { apeItem, apeTag, monkeysAudio, needsWvunpack, wvunpackVerifies } from './helpers/ape_files.mjs';
import { fixture, fixturePath, scratch, sha1 } from './helpers/files.mjs';
import { ffprobe, needsFfmpegAndMutagen } from './helpers/mp4_tools.mjs';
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
  'kid3_cover.wv': { bytes: fixture('kid3_cover.wv'), audio: fixture('plain.wv') },
  'musepack_tagged.mpc': { bytes: fixture('musepack_tagged.mpc'), audio: fixture('plain.mpc') },
  'musepack_covers.mpc': { bytes: fixture('musepack_covers.mpc'), audio: fixture('plain.mpc') },
  'built.ape': { bytes: Buffer.concat([mac, apeTag([apeItem('Title', 'MAC Title'), apeItem('Track', '1/4')])]), audio: mac },
};

const expectedRecords = {
  'plain.wv': {},
  'wavpack_tagged.wv': {
    title: 'WV Title', artists: ['WV Artist', 'Guest'], album: 'WV Album', year: 2003, genre: 'Ambient',
    track: { no: 3, of: 12 }, albumArtists: ['WV Band'], comment: 'WV comment', disc: { no: 1, of: 2 },
    // wavpack names a cover after its key; that name is no description.
    image: { data: jpg, mimeType: 'image/jpeg' },
  },
  'kid3_cover.wv': {
    title: 'Kid3 Title', artists: [], albumArtists: [], image: { data: png, mimeType: 'image/png', description: 'Kid3 front' },
  },
  'plain.mpc': {},
  'musepack_tagged.mpc': {
    title: 'MPC Title', artists: ['MPC Artist'], album: 'MPC Album', year: 1998, genre: 'Jazz', track: { no: 5 }, albumArtists: [],
  },
  'musepack_covers.mpc': {
    title: 'Covered', artists: [], albumArtists: [], image: { data: png, mimeType: 'image/png', description: 'front.png' },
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
  image: { data: png, mimeType: 'image/png', description: 'Front' },
};

const writtenItems = {
  Title: 'Caf\u00e9 \u266b', Artist: 'One', Artists: 'One, Two, Three', Album: 'Written Album', Year: '1987',
  Genre: 'Ambient', 'Album Artist': 'Band, Guests', Comment: 'Written comment', Track: '4/11', Disc: '1/1',
  'Cover Art (Front)': { size: 'Front'.length + 1 + png.length, sha1: sha1(Buffer.concat([Buffer.from('Front\0'), png])) },
};

// What mutagen reads of the item of a cover written without a description.
const unnamedCover = (image, extension) => {
  const value = Buffer.concat([Buffer.from(`Cover Art (Front).${extension}\0`), image]);
  return { size: value.length, sha1: sha1(value) };
};

// Items by their key in lower case, as APE keys compare.
const byLowerKey = (items) => Object.fromEntries(Object.entries(items).map(([key, value]) => [key.toLowerCase(), value]));

const atEnd = (bytes, text, fromEnd) => bytes.toString('latin1', bytes.length - fromEnd, bytes.length - fromEnd + text.length) === text;

describe('reading', () => {
  for (const [name, expected] of Object.entries(expectedRecords)) {
    test(`${name} from a path and from a buffer`, async (t) => {
      const path = scratch(t).write(name, files[name].bytes);
      assert.deepEqual(await sonitag.readTags(path), expected);
      assert.deepEqual(await sonitag.readTagsFromBuffer(files[name].bytes), expected);
    });
  }

  test('the front cover item of wavpack, kid3 and mutagen is the cover; a back cover is not', async () => {
    for (const [name, cover] of [['wavpack_tagged.wv', jpg], ['kid3_cover.wv', png], ['musepack_covers.mpc', png],
      ['musepack_tagged.mpc', null]]) {
      assert.deepEqual(await sonitag.readCoverImageFromFile(fixturePath(name)), cover, name);
      assert.deepEqual(await sonitag.readCoverImageFromBuffer(fixture(name)), cover, name);
    }
    const backOnly = apeTag([apeItem('Cover Art (Back)', Buffer.concat([Buffer.from('back.jpg\0'), jpg]), 2)]);
    assert.equal(await sonitag.readCoverImageFromBuffer(Buffer.concat([mac, backOnly])), null);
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
      // A key keeps the spelling the file gave it (kid3's "TITLE").
      const item = (key) => Object.entries(items).find(([k]) => k.toLowerCase() === key.toLowerCase())?.[1];
      for (const [key, value] of Object.entries(writtenItems)) assert.deepEqual(item(key), value, key);
      assert.deepEqual(await sonitag.readTags(path), record);
      assert.deepEqual(await sonitag.readCoverImageFromFile(path), png);
    });
  }

  test('items sonitag does not map and an untouched cover keep their bytes; wvunpack still verifies', needsMutagen, async (t) => {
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

  test('a cover replaces the front cover item and leaves the other items; mutagen reads it', needsMutagen, async (t) => {
    const dir = scratch(t);
    for (const [name, { bytes, audio }] of Object.entries(files)) {
      const path = dir.write(name, bytes);
      const before = byLowerKey(mutagenDump(path).ape ?? {});
      await sonitag.writeCoverImageToFile(path, png);
      const written = readFileSync(path);
      assert.deepEqual(written, await sonitag.writeCoverImageToBuffer(bytes, png), name);
      assert.deepEqual(written.subarray(0, audio.length), audio, name);
      assert.deepEqual(await sonitag.readCoverImageFromFile(path), png, name);
      const { image: _old, ...fields } = expectedRecords[name];
      assert.deepEqual(await sonitag.readTags(path),
        { artists: [], albumArtists: [], ...fields, image: { data: png, mimeType: 'image/png' } }, name);
      assert.deepEqual(byLowerKey(mutagenDump(path).ape), { ...before, 'cover art (front)': unnamedCover(png, 'png') }, name);
      assert.deepEqual(await sonitag.writeCoverImageToBuffer(written, png), written, `${name}: saving again gives the same bytes`);
    }
  });

  test('a cover of bytes no image format shows is named after the key alone', needsMutagen, async (t) => {
    const path = scratch(t).copy('plain.wv');
    const bytes = Buffer.from('no image');
    await sonitag.writeTags(path, { image: { data: bytes, mimeType: 'image/webp' } });
    const value = Buffer.concat([Buffer.from('Cover Art (Front)\0'), bytes]);
    assert.deepEqual(mutagenDump(path).ape, { 'Cover Art (Front)': { size: value.length, sha1: sha1(value) } });
    assert.deepEqual((await sonitag.readTags(path)).image, { data: bytes });
  });

  test('wvunpack and ffprobe see the cover we wrote, by the extension of its name', needsFfmpegAndMutagen, async (t) => {
    const path = scratch(t).copy('kid3_cover.wv');
    assert.deepEqual(ffprobe(path).streams, ['audio', 'attachment'], 'kid3\'s name has no extension');
    await sonitag.writeCoverImageToFile(path, jpg);
    assert.deepEqual(ffprobe(path).streams, ['audio', 'video']);
    if (!needsWvunpack.skip) {
      const listed = spawnSync('wvunpack', ['-ss', path], { encoding: 'utf8' }).stdout;
      assert.match(listed, new RegExp(`Cover Art \\(Front\\): +${jpg.length}-byte binary item \\(jpg\\)`));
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
    // Every item as it was, under the key the tag spelled it with.
    assert.deepEqual(after.ape, before.ape);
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
    ape_item_truncated: Buffer.concat([plain, apeTag([apeItem('Title', 'T').subarray(0, 10)])]),
    mac_shorter_than_its_header: mac.subarray(0, 60),
  };
  for (const [name, bytes] of Object.entries(cases)) {
    test(`${name} fails to read and is never written`, async () => {
      await assert.rejects(sonitag.readTagsFromBuffer(bytes), { message: 'Failed to read audio file' });
      await assert.rejects(sonitag.writeTagsToBuffer(bytes, { title: 'T' }), { message: 'Failed to read audio file' });
    });
  }

  test('an item whose key does not decode is stepped over, and a save drops it', needsMutagen, async (t) => {
    const bytes = Buffer.concat([plain, apeTag([apeItem('Album', 'A'), apeItem('T\u0001tle', 'T'), apeItem('Artist', 'B')])]);
    assert.deepEqual(await sonitag.readTagsFromBuffer(bytes), { artists: ['B'], album: 'A', albumArtists: [] });
    const { warnings } = await sonitag.readMetadataFromBuffer(bytes);
    const itemAt = plain.length + 32 + apeItem('Album', 'A').length;
    assert.deepEqual(warnings, [{ text: 'Ape: APE tag item key contains invalid characters', offset: itemAt }]);
    const path = scratch(t).write('damaged.wv', bytes);
    await sonitag.writeTags(path, { title: 'T' });
    assert.deepEqual(readFileSync(path), Buffer.concat([plain,
      apeTag([apeItem('Album', 'A'), apeItem('Artist', 'B'), apeItem('Title', 'T')])]));
    assert.deepEqual(mutagenDump(path).ape, { Album: 'A', Artist: 'B', Title: 'T' });
  });
});
