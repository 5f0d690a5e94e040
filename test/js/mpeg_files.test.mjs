// MP3 and ADTS files end to end: reading the fixtures, writing and clearing them, and what mutagen
// reads back from what we wrote.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, test } from 'node:test';

import { fixture, fixturePath, mpegAudio, scratch, sha1 } from './helpers/files.mjs';
import { id3Frames, mutagenDump, needsMutagen } from './helpers/mutagen.mjs';
import sonitag from './helpers/sonitag.mjs';
import { fullRecord, testReadingFixtures } from './helpers/records.mjs';

const png = fixture('cover.png');
const jpg = fixture('cover.jpg');

const mutagenRecord = (image) => ({
  title: 'Mutagen Title \u00e9',
  artists: ['Artist One', 'Artist Two'],
  album: 'Mutagen Album',
  year: 1999,
  genre: 'Rock',
  track: { no: 3, of: 12 },
  albumArtists: ['Album Artist'],
  comment: 'A comment',
  disc: { no: 1, of: 2 },
  image,
});

const expectedRecords = {
  'mutagen_v24.mp3': mutagenRecord({ data: png, mimeType: 'image/png', description: 'Front' }),
  'mutagen_v23.mp3': mutagenRecord({ data: png, mimeType: 'image/png', description: 'Front' }),
  'ffmpeg_v24.mp3': {
    title: 'FF Title', artists: ['FF Artist'], album: 'FF Album', year: 2010, genre: 'Jazz', track: { no: 2, of: 5 },
    albumArtists: [], comment: 'FF comment', image: { data: jpg, mimeType: 'image/jpeg', description: 'Album cover' },
  },
  'ffmpeg_v23.mp3': {
    title: 'FF Title', artists: ['FF Artist'], album: 'FF Album', year: 2010, genre: 'Jazz', track: { no: 2, of: 5 },
    albumArtists: [], comment: 'FF comment', image: { data: jpg, mimeType: 'image/jpeg', description: 'Album cover' },
  },
  'lame_v2_v1.mp3': {
    title: 'Lame Title', artists: ['Lame Artist'], album: 'Lame Album', year: 2001, genre: 'Rock', track: { no: 4, of: 9 },
    albumArtists: [], comment: 'Lame comment',
  },
  'id3v1_only.mp3': {},
  'plain.mp3': {},
  'plain.aac': {},
  'mutagen.aac': { title: 'AAC Title', artists: [], albumArtists: [], image: { data: png, mimeType: 'image/png' } },
};

describe('reading', () => {
  testReadingFixtures(expectedRecords);

  test('the record keys follow the field order', async () => {
    const record = await sonitag.readTags(fixturePath('mutagen_v24.mp3'));
    assert.deepEqual(Object.keys(record),
      ['title', 'artists', 'album', 'year', 'genre', 'track', 'albumArtists', 'comment', 'disc', 'image']);
  });

  test('reading leaves the file untouched, modification time included', async (t) => {
    const dir = scratch(t);
    const path = dir.copy('mutagen_v24.mp3');
    const { mtimeMs } = (await import('node:fs')).statSync(path);
    await new Promise((resolve) => setTimeout(resolve, 20));
    await sonitag.readTags(path);
    await sonitag.readCoverImageFromFile(path);
    assert.equal((await import('node:fs')).statSync(path).mtimeMs, mtimeMs);
    assert.deepEqual(readFileSync(path), fixture('mutagen_v24.mp3'));
  });
});

const record = fullRecord({ data: png, mimeType: 'image/png', description: 'New front' });

const expectedFrames = {
  TIT2: ['New Title'], TPE1: ['First'], 'TXXX:ARTISTS': ['First, Second'], TALB: ['New Album'],
  TDRC: ['2024'], TCON: ['Electronic'], TRCK: ['7/10'], TPOS: ['2/3'], TPE2: ['The Band'],
};

describe('writing', () => {
  for (const name of ['plain.mp3', 'mutagen_v24.mp3', 'mutagen_v23.mp3', 'ffmpeg_v23.mp3', 'lame_v2_v1.mp3',
    'id3v1_only.mp3', 'plain.aac', 'mutagen.aac']) {
    test(`${name}: mutagen reads what we wrote, the audio is unchanged`, needsMutagen, async (t) => {
      const original = fixture(name);
      const written = await sonitag.writeTagsToBuffer(original, record);
      assert.deepEqual(Buffer.from(fixture(name)), original, "the caller's buffer is unchanged");
      assert.deepEqual(mpegAudio(written), mpegAudio(original));
      assert.deepEqual(await sonitag.writeTagsToBuffer(written, record), written, 'saving again gives the same bytes');

      const dir = scratch(t);
      const path = dir.copy(name);
      await sonitag.writeTags(path, record);
      assert.deepEqual(readFileSync(path), written, 'the path form writes the bytes of the buffer form');

      const dump = mutagenDump(path);
      assert.deepEqual(dump.id3.version, [2, 4, 0]);
      const frames = id3Frames(dump);
      for (const [id, text] of Object.entries(expectedFrames)) assert.deepEqual(frames[id]?.[0].text, text, id);
      assert.deepEqual(frames.COMM.find((c) => c.desc === '').text, ['New comment']);
      const front = frames.APIC.filter((p) => p.type === 3);
      assert.equal(front.length, 1);
      assert.deepEqual(front[0], { id: 'APIC', type: 3, mime: 'image/png', desc: 'New front',
        data: { size: png.length, sha1: sha1(png) } });
      assert.equal(dump.id3v1 !== null, original.subarray(-128, -125).toString() === 'TAG', 'an ID3v1 tag is kept');
      assert.deepEqual(await sonitag.readTags(path), record);
    });
  }

  test('frames nobody maps survive a write', needsMutagen, async (t) => {
    const path = scratch(t).copy('mutagen_v23.mp3');
    await sonitag.writeTags(path, { title: 'Changed' });
    const frames = id3Frames(mutagenDump(path));
    for (const id of ['PRIV', 'POPM', 'WXXX', 'UFID', 'USLT', 'GEOB', 'TSSE']) assert.ok(frames[id], id);
    assert.deepEqual(frames.APIC.map((p) => [p.type, p.desc, p.data.sha1]),
      [[3, 'Front', sha1(png)], [4, 'Back', sha1(jpg)]]);
    assert.deepEqual(frames.TIT2[0].text, ['Changed']);
    assert.deepEqual(frames.TALB[0].text, ['Mutagen Album']);
  });

  test('an MP3 with only an ID3v1 tag gains an ID3v2 tag and keeps the ID3v1 tag', async () => {
    const original = fixture('id3v1_only.mp3');
    const written = await sonitag.writeTagsToBuffer(original, { title: 'T' });
    assert.equal(written.toString('latin1', 0, 3), 'ID3');
    assert.deepEqual(written.subarray(-128), original.subarray(-128));
    assert.deepEqual(await sonitag.readTagsFromBuffer(written), { title: 'T', artists: [], albumArtists: [] });
  });

  test('an empty record still saves the file in the ID3v2.4 layout', async () => {
    const written = await sonitag.writeTagsToBuffer(fixture('plain.mp3'), {});
    assert.deepEqual(written, fixture('plain.mp3'), 'an empty ID3v2 tag is no tag at all');
    const resaved = await sonitag.writeTagsToBuffer(fixture('lame_v2_v1.mp3'), {});
    assert.deepEqual(resaved.subarray(0, 5), Buffer.from([0x49, 0x44, 0x33, 4, 0]));
    assert.deepEqual(await sonitag.readTagsFromBuffer(resaved), expectedRecords['lame_v2_v1.mp3']);
  });
});

describe('clearing', () => {
  test('removes the ID3v2 tag and keeps the ID3v1 tag', async (t) => {
    const original = fixture('lame_v2_v1.mp3');
    const cleared = await sonitag.clearTagsToBuffer(original);
    assert.equal(cleared[0], 0xff, 'the file starts with the first audio frame');
    assert.deepEqual(cleared.subarray(-128), original.subarray(-128));
    assert.deepEqual(mpegAudio(cleared), mpegAudio(original));
    assert.deepEqual(await sonitag.readTagsFromBuffer(cleared), {});

    const path = scratch(t).copy('lame_v2_v1.mp3');
    await sonitag.clearTags(path);
    assert.deepEqual(readFileSync(path), cleared);
  });
});

describe('covers', () => {
  test('read the front cover, or null', async () => {
    assert.deepEqual(await sonitag.readCoverImageFromFile(fixturePath('mutagen_v24.mp3')), png);
    assert.deepEqual(await sonitag.readCoverImageFromBuffer(fixture('ffmpeg_v24.mp3')), jpg);
    assert.equal(await sonitag.readCoverImageFromBuffer(fixture('lame_v2_v1.mp3')), null);
    assert.equal(await sonitag.readCoverImageFromFile(fixturePath('plain.mp3')), null);
  });

  test('writing a cover replaces the front cover and keeps the back cover', needsMutagen, async (t) => {
    const path = scratch(t).copy('mutagen_v24.mp3');
    await sonitag.writeCoverImageToFile(path, jpg);
    assert.deepEqual(await sonitag.readCoverImageFromFile(path), jpg);
    const apic = id3Frames(mutagenDump(path)).APIC;
    assert.deepEqual(apic.map((p) => [p.type, p.mime, p.desc, p.data.sha1]),
      [[3, 'image/jpeg', '', sha1(jpg)], [4, 'image/jpeg', 'Back', sha1(jpg)]]);
    const record = await sonitag.readTags(path);
    assert.equal(record.title, 'Mutagen Title \u00e9');
    assert.deepEqual(record.image, { data: jpg, mimeType: 'image/jpeg' });
  });

  test('a cover written into an MP3 without ID3v2 is the only frame of a new tag', async () => {
    const written = await sonitag.writeCoverImageToBuffer(fixture('plain.mp3'), png);
    assert.deepEqual(await sonitag.readTagsFromBuffer(written),
      { artists: [], albumArtists: [], image: { data: png, mimeType: 'image/png' } });
    assert.deepEqual(mpegAudio(written), mpegAudio(fixture('plain.mp3')));
  });

  test('bytes that are not an image are stored as JPEG; TIFF is stored as TIFF', async () => {
    const notImage = Buffer.from('definitely not an image');
    let written = await sonitag.writeCoverImageToBuffer(fixture('plain.mp3'), notImage);
    assert.deepEqual((await sonitag.readTagsFromBuffer(written)).image, { data: notImage, mimeType: 'image/jpeg' });
    written = await sonitag.writeCoverImageToBuffer(fixture('plain.mp3'), Buffer.alloc(0));
    assert.deepEqual(await sonitag.readCoverImageFromBuffer(written), Buffer.alloc(0));
    const tiff = Buffer.from([0x49, 0x49, 0x2a, 0, 8, 0, 0, 0, 0, 0, 0, 0]);
    written = await sonitag.writeCoverImageToBuffer(fixture('plain.mp3'), tiff);
    assert.deepEqual((await sonitag.readTagsFromBuffer(written)).image, { data: tiff, mimeType: 'image/tiff' });
  });
});
