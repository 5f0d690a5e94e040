// MP4 and M4A files end to end: reading the fixtures, writing and clearing them in both layouts,
// covers, and what mutagen, ffprobe and ffmpeg make of what we wrote.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, test } from 'node:test';

import { fixture, fixturePath, scratch, sha1 } from './helpers/files.mjs';
import { audioMd5, chunkDigests, ffprobe, mutagenItems, needsFfmpegAndMutagen } from './helpers/mp4_tools.mjs';
import sonitag from './helpers/sonitag.mjs';
import { fullRecord, testReadingFixtures } from './helpers/records.mjs';

const png = fixture('cover.png');
const jpg = fixture('cover.jpg');

const ffmpegRecord = {
  title: 'FF Title', artists: ['FF Artist'], album: 'FF Album', year: 2010, genre: 'Jazz', track: { no: 2, of: 5 },
  albumArtists: ['FF Album Artist'], comment: 'FF comment', disc: { no: 1, of: 2 },
  image: { data: jpg, mimeType: 'image/jpeg' },
};
const titleOnly = (title) => ({ title, artists: [], albumArtists: [] });

const expectedRecords = {
  'm4a_moov_end.m4a': ffmpegRecord,
  'm4a_faststart.m4a': ffmpegRecord,
  'alac_mutagen.m4a': {
    title: 'Mutagen Title \u00e9', artists: ['Artist One', 'Artist Two'], album: 'Mutagen Album', year: 1999,
    genre: 'Rock', track: { no: 3, of: 12 }, albumArtists: ['Album Artist'], comment: 'A comment',
    disc: { no: 1, of: 2 }, image: { data: png, mimeType: 'image/png' },
  },
  'co64.m4a': titleOnly('Wide Offsets'),
  'no_udta.m4a': {},
  'video.mp4': titleOnly('Video Title'),
  'fragmented.m4a': titleOnly('Fragments'),
  'fragmented_moof_base.m4a': titleOnly('Fragments'),
};

// Every file that a write can change, in both layouts and with both widths of chunk offsets.
const writable = ['m4a_moov_end.m4a', 'm4a_faststart.m4a', 'alac_mutagen.m4a', 'co64.m4a', 'no_udta.m4a', 'video.mp4',
  'fragmented_moof_base.m4a'];

describe('reading', () => {
  testReadingFixtures(expectedRecords);

  test('the first stored cover is the front cover', async () => {
    assert.deepEqual(await sonitag.readCoverImageFromFile(fixturePath('m4a_moov_end.m4a')), jpg);
    assert.deepEqual(await sonitag.readCoverImageFromBuffer(fixture('alac_mutagen.m4a')), png);
    assert.equal(await sonitag.readCoverImageFromBuffer(fixture('video.mp4')), null);
  });
});

const record = fullRecord({ data: png, mimeType: 'image/png', description: 'not stored in MP4' });
const recordReadBack = { ...record, image: { data: png, mimeType: 'image/png' } };

// What we wrote, as mutagen reads it: the text items, the number pairs and the covers.
function assertMutagenItems(items, covers) {
  const expected = {
    '\u00a9nam': ['New Title'], '\u00a9ART': ['First'], '----:com.apple.iTunes:ARTISTS': ['First, Second'],
    '\u00a9alb': ['New Album'], '\u00a9day': ['2024'], '\u00a9gen': ['Electronic'], trkn: [[7, 10]],
    aART: ['The Band'], '\u00a9cmt': ['New comment'], disk: [[2, 3]],
  };
  for (const [key, values] of Object.entries(expected)) assert.deepEqual(items[key], values, key);
  assert.deepEqual(items.covr.map((c) => [c.format, c.sha1]), covers);
}

describe('writing', () => {
  for (const name of writable) {
    test(`${name}: mutagen and ffprobe read what we wrote, the media data is unchanged`, needsFfmpegAndMutagen,
      async (t) => {
        const original = fixture(name);
        const written = await sonitag.writeTagsToBuffer(original, record);
        assert.deepEqual(Buffer.from(fixture(name)), original, "the caller's buffer is unchanged");
        assert.deepEqual(await sonitag.writeTagsToBuffer(written, record), written, 'saving again gives the same bytes');
        assert.deepEqual(chunkDigests(written), chunkDigests(original), 'every chunk offset points at its media bytes');

        const dir = scratch(t);
        const path = dir.copy(name);
        await sonitag.writeTags(path, record);
        assert.deepEqual(readFileSync(path), written, 'the path form writes the bytes of the buffer form');
        assert.deepEqual(await sonitag.readTags(path), recordReadBack);

        const before = mutagenItems(fixturePath(name));
        const after = mutagenItems(path);
        const storedCovers = (before?.covr ?? []).slice(1).map((c) => [c.format, c.sha1]);
        assertMutagenItems(after, [[14, sha1(png)], ...storedCovers]);
        for (const key of ['\u00a9too', 'tmpo', 'cpil', '----:com.example:Mood']) {
          assert.deepEqual(after[key], before?.[key], `${key} is kept as it was`);
        }

        const probe = ffprobe(path);
        const audioStreams = (streams) => streams.filter((kind) => kind === 'audio').length;
        assert.equal(audioStreams(probe.streams), audioStreams(ffprobe(fixturePath(name)).streams));
        for (const [key, value] of Object.entries({
          title: 'New Title', artist: 'First', album: 'New Album', date: '2024', genre: 'Electronic', track: '7/10',
          disc: '2/3', album_artist: 'The Band', comment: 'New comment',
        })) assert.equal(probe.tags[key], value, key);
        assert.equal(audioMd5(path), audioMd5(fixturePath(name)), 'the decoded audio is unchanged');
      });
  }

  test('an empty record writes the same items back, and creates nothing in a file without them', async () => {
    for (const name of ['m4a_faststart.m4a', 'alac_mutagen.m4a']) {
      // In our layout: covers last, one atom each, "disk" with eight bytes, "gnre" as "\u00a9gen".
      const written = await sonitag.writeTagsToBuffer(fixture(name), {});
      assert.deepEqual(await sonitag.readTagsFromBuffer(written), expectedRecords[name]);
      assert.deepEqual(chunkDigests(written), chunkDigests(fixture(name)));
    }
    assert.deepEqual(await sonitag.writeTagsToBuffer(fixture('no_udta.m4a'), {}), fixture('no_udta.m4a'));
  });

  test('a fragmented file whose fragments hold absolute offsets is refused, and left as it was', async (t) => {
    const path = scratch(t).copy('fragmented.m4a');
    await assert.rejects(sonitag.writeTags(path, { title: 'A longer title' }),
      { message: 'Failed to write audio to buffer: Mp4: Found an extended `tfhd` atom' });
    await assert.rejects(sonitag.clearTagsToBuffer(fixture('fragmented.m4a')),
      { message: 'Failed to write audio file: Mp4: Found an extended `tfhd` atom' });
    assert.deepEqual(readFileSync(path), fixture('fragmented.m4a'));
  });
});

describe('clearing', () => {
  for (const name of ['m4a_moov_end.m4a', 'm4a_faststart.m4a', 'alac_mutagen.m4a', 'co64.m4a', 'video.mp4']) {
    test(`${name}: every item and cover goes, the media data stays`, needsFfmpegAndMutagen, async (t) => {
      const path = scratch(t).copy(name);
      await sonitag.clearTags(path);
      const cleared = readFileSync(path);
      assert.deepEqual(await sonitag.clearTagsToBuffer(fixture(name)), cleared);
      assert.deepEqual(await sonitag.readTags(path), {});
      assert.equal(await sonitag.readCoverImageFromFile(path), null);
      assert.equal(cleared.indexOf('ilst'), -1, 'the emptied item list is removed');
      assert.notEqual(cleared.indexOf('udta'), -1, 'its "udta" and "meta" atoms stay');
      assert.equal(mutagenItems(path), null);
      assert.deepEqual(chunkDigests(cleared), chunkDigests(fixture(name)));
      assert.equal(audioMd5(path), audioMd5(fixturePath(name)));
    });
  }
});

describe('covers', () => {
  test('a cover written twice is stored once, before the covers that were there', needsFfmpegAndMutagen, async (t) => {
    const dir = scratch(t);
    for (const [name, kept] of [['m4a_moov_end.m4a', []], ['alac_mutagen.m4a', [[13, sha1(jpg)]]]]) {
      const path = dir.copy(name);
      await sonitag.writeCoverImageToFile(path, png);
      await sonitag.writeCoverImageToFile(path, png);
      assert.deepEqual(mutagenItems(path).covr.map((c) => [c.format, c.sha1]), [[14, sha1(png)], ...kept], name);
      assert.deepEqual(await sonitag.readCoverImageFromFile(path), png);
      const buffer = await sonitag.writeCoverImageToBuffer(await sonitag.writeCoverImageToBuffer(fixture(name), png), png);
      assert.deepEqual(buffer, readFileSync(path));
      assert.equal((await sonitag.readTags(path)).title, expectedRecords[name].title);
      assert.equal(audioMd5(path), audioMd5(fixturePath(name)));
    }
  });

  test('a cover written into a file without an item list creates one', async () => {
    const written = await sonitag.writeCoverImageToBuffer(fixture('no_udta.m4a'), jpg);
    assert.deepEqual(await sonitag.readTagsFromBuffer(written),
      { artists: [], albumArtists: [], image: { data: jpg, mimeType: 'image/jpeg' } });
    assert.deepEqual(chunkDigests(written), chunkDigests(fixture('no_udta.m4a')));
  });

  test('TIFF and formats MP4 has no code for are refused', async () => {
    const tiff = Buffer.from([0x49, 0x49, 0x2a, 0, 8, 0, 0, 0, 0, 0, 0, 0]);
    const unsupported = 'Failed to write audio to buffer: Mp4: Attempted to write an unsupported picture format';
    await assert.rejects(sonitag.writeCoverImageToBuffer(fixture('m4a_faststart.m4a'), tiff),
      { message: `Failed to write cover image to buffer: ${unsupported}` });
    await assert.rejects(sonitag.writeTagsToBuffer(fixture('m4a_faststart.m4a'),
      { image: { data: Buffer.from('RIFF....WEBP'), mimeType: 'image/webp' } }), { message: unsupported });
    // Bytes that are no image at all are stored as JPEG.
    const written = await sonitag.writeCoverImageToBuffer(fixture('m4a_faststart.m4a'), Buffer.from('not an image'));
    assert.deepEqual((await sonitag.readTagsFromBuffer(written)).image,
      { data: Buffer.from('not an image'), mimeType: 'image/jpeg' });
  });
});

test('all ten functions work on a video file with an audio track', needsFfmpegAndMutagen, async (t) => {
  const dir = scratch(t);
  const original = fixture('video.mp4');
  assert.deepEqual(await sonitag.readTags(fixturePath('video.mp4')), titleOnly('Video Title'));
  assert.deepEqual(await sonitag.readTagsFromBuffer(original), titleOnly('Video Title'));

  const tagged = dir.copy('video.mp4', 'tagged.mp4');
  await sonitag.writeTags(tagged, { title: 'Clip', track: { no: 1 } });
  assert.deepEqual(readFileSync(tagged), await sonitag.writeTagsToBuffer(original, { title: 'Clip', track: { no: 1 } }));

  const covered = dir.copy('video.mp4', 'covered.mp4');
  await sonitag.writeCoverImageToFile(covered, jpg);
  assert.deepEqual(readFileSync(covered), await sonitag.writeCoverImageToBuffer(original, jpg));
  assert.deepEqual(await sonitag.readCoverImageFromFile(covered), jpg);
  assert.deepEqual(await sonitag.readCoverImageFromBuffer(readFileSync(covered)), jpg);

  const cleared = dir.copy('video.mp4', 'cleared.mp4');
  await sonitag.clearTags(cleared);
  assert.deepEqual(readFileSync(cleared), await sonitag.clearTagsToBuffer(original));

  for (const path of [tagged, covered, cleared]) {
    assert.ok(ffprobe(path).streams.includes('video'), path);
    assert.deepEqual(chunkDigests(readFileSync(path)), chunkDigests(original));
    assert.equal(audioMd5(path), audioMd5(fixturePath('video.mp4')));
  }
  assert.equal(ffprobe(tagged).tags.title, 'Clip');
  assert.equal(ffprobe(tagged).tags.track, '1');
});

describe('damaged files', () => {
  // A fast-start file with one item: the offsets of the sizes worth breaking are found by name.
  const base = fixture('m4a_faststart.m4a');
  const sizeOf = (type) => base.indexOf(Buffer.from(type, 'latin1')) - 4;
  const broken = (type, size) => {
    const bytes = Buffer.from(base);
    bytes.writeUInt32BE(size, sizeOf(type));
    return bytes;
  };
  const cases = {
    atom_size_below_eight: broken('udta', 5),
    ilst_beyond_meta: broken('ilst', 0xfffffff0),
    moov_beyond_file: broken('moov', 0xfffffff0),
    cut_inside_moov: base.subarray(0, sizeOf('udta') + 20),
    ftyp_only: base.subarray(0, base.readUInt32BE(0)),
  };
  for (const [name, bytes] of Object.entries(cases)) {
    test(`${name}: reading and writing fail with "Failed to read audio file"`, async () => {
      await assert.rejects(sonitag.readTagsFromBuffer(bytes), { message: 'Failed to read audio file' });
      await assert.rejects(sonitag.writeTagsToBuffer(bytes, { title: 'T' }), { message: 'Failed to read audio file' });
      await assert.rejects(sonitag.clearTagsToBuffer(bytes), { message: 'Failed to read audio file' });
    });
  }

  test('an item beyond its list ends the items, with a warning, and a save writes the list anew', async () => {
    const bytes = broken('\u00a9nam', 0x7fffffff);
    assert.deepEqual(await sonitag.readTagsFromBuffer(bytes), { artists: [], albumArtists: [] });
    const { warnings } = await sonitag.readMetadataFromBuffer(bytes);
    assert.equal(warnings.length, 1);
    assert.match(warnings[0].text, /^Mp4: uncaught size mismatch, reader position: /);
    assert.equal(warnings[0].offset, sizeOf('\u00a9nam'));
    const written = await sonitag.writeTagsToBuffer(bytes, { title: 'T' });
    assert.deepEqual(await sonitag.readTagsFromBuffer(written), { title: 'T', artists: [], albumArtists: [] });
    assert.deepEqual((await sonitag.readMetadataFromBuffer(written)).warnings, []);
  });

  test('a data atom cut short is kept as it was, and the rest is read and written', async () => {
    const bytes = broken('data', 12);  // the first data atom, of the title, now too small
    assert.equal((await sonitag.readTagsFromBuffer(bytes)).title, undefined);
    const written = await sonitag.writeTagsToBuffer(bytes, { album: 'Still writable' });
    assert.equal((await sonitag.readTagsFromBuffer(written)).album, 'Still writable');
  });
});
