// WAV, AIFF and AIFF-C files end to end: the ID3v2 chunk is the primary tag; the RIFF INFO list and
// the AIFF text chunks survive every save. mutagen reads our ID3 chunk, exiftool the container's
// own items, ffmpeg decodes the same audio.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, test } from 'node:test';

import { fixture, fixturePath, scratch, sha1 } from './helpers/files.mjs';
import { id3Frames, needsMutagen } from './helpers/mutagen.mjs';
import sonitag from './helpers/sonitag.mjs';
import { fullRecord, testReadingFixtures } from './helpers/records.mjs';
import {
  audioMd5, chunkData, chunkList, containerFields, containerSize, mutagenChunkDump, needsExiftool, needsFfmpeg,
} from './helpers/wav_aiff_tools.mjs';

const png = fixture('cover.png');
const jpg = fixture('cover.jpg');

const mutagenRecord = {
  title: 'Mutagen Title \u00e9',
  artists: ['Artist One', 'Artist Two'],
  album: 'Mutagen Album',
  year: 1999,
  genre: 'Rock',
  track: { no: 3, of: 12 },
  albumArtists: ['Album Artist'],
  comment: 'A comment',
  disc: { no: 1, of: 2 },
  image: { data: png, mimeType: 'image/png', description: 'Front' },
};
// ffmpeg puts the comment in a TXXX frame, which is read as the comment where there is no other.
const ffmpegRecord = { title: 'FF Title', artists: ['FF Artist'], album: 'FF Album', albumArtists: [], comment: 'FF comment' };

const expectedRecords = {
  'plain.wav': {},
  'ffmpeg_info.wav': {},
  'mutagen_id3_before_data.wav': mutagenRecord,
  'plain.aiff': {},
  'ffmpeg_text.aiff': ffmpegRecord,
  'ffmpeg_text.aifc': ffmpegRecord,
  'sox_comt_mutagen.aiff': mutagenRecord,
};
const names = Object.keys(expectedRecords);

// A test that asks an oracle is skipped, with the reason shown, when the oracle is missing.
const needsExiftoolAndFfmpeg = needsExiftool.skip ? needsExiftool : needsFfmpeg;

describe('reading', () => {
  testReadingFixtures(expectedRecords);
});

// Texts beyond Latin-1 too: the ID3 chunk holds UTF-8.
const record = fullRecord({ data: jpg, mimeType: 'image/jpeg', description: 'New front' }, {
  title: 'Wave \u4e2d\u6587', artists: ['\u00c4rzte', 'Second'], album: 'Chunked', year: 1987, genre: 'Ambient',
  track: { no: 1, of: 4 }, albumArtists: ['Ensemble'], comment: 'Written into a chunk', disc: { no: 1, of: 1 },
});

const expectedFrames = {
  TIT2: ['Wave \u4e2d\u6587'], TPE1: ['\u00c4rzte'], 'TXXX:ARTISTS': ['\u00c4rzte, Second'], TALB: ['Chunked'],
  TDRC: ['1987'], TCON: ['Ambient'], TRCK: ['1/4'], TPOS: ['1/1'], TPE2: ['Ensemble'],
};

const ids = (bytes) => chunkList(bytes).map(([id]) => id);
const isId3 = (id) => id === 'ID3 ' || id === 'id3 ';
const soundOf = (bytes) => chunkData(bytes, bytes.toString('latin1', 0, 4) === 'FORM' ? 'SSND' : 'data');

describe('writing', () => {
  for (const name of names) {
    test(`${name}: one ID3 chunk after the others, the sound unchanged, the same bytes when saved again`, async (t) => {
      const original = fixture(name);
      const written = await sonitag.writeTagsToBuffer(original, record);
      assert.deepEqual(original, fixture(name), "the caller's buffer is unchanged");
      assert.deepEqual(await sonitag.writeTagsToBuffer(written, record), written, 'saving again gives the same bytes');
      assert.equal(containerSize(written), written.length - 8);
      assert.equal(ids(written).at(-1), 'ID3 ');
      assert.equal(ids(written).filter(isId3).length, 1);
      assert.deepEqual(soundOf(written), soundOf(original));
      assert.deepEqual(await sonitag.readTagsFromBuffer(written), record);

      const path = scratch(t).copy(name);
      await sonitag.writeTags(path, record);
      assert.deepEqual(readFileSync(path), written, 'the path form writes the bytes of the buffer form');
    });

    test(`${name}: mutagen reads our ID3 chunk`, needsMutagen, async (t) => {
      const path = scratch(t).copy(name);
      await sonitag.writeTags(path, record);
      const { id3 } = mutagenChunkDump(path);
      assert.deepEqual(id3.version, [2, 4, 0]);
      const frames = id3Frames({ id3 });
      for (const [id, text] of Object.entries(expectedFrames)) assert.deepEqual(frames[id]?.[0].text, text, id);
      assert.deepEqual(frames.COMM.find((c) => c.desc === '').text, ['Written into a chunk']);
      assert.deepEqual(frames.APIC.filter((p) => p.type === 3).map((p) => [p.mime, p.desc, p.data.sha1]),
        [['image/jpeg', 'New front', sha1(jpg)]]);
    });

    test(`${name}: exiftool reads the same container items and ffmpeg the same audio after a write and a clear`,
      needsExiftoolAndFfmpeg, async (t) => {
        const path = scratch(t).copy(name);
        const untouched = () => ({ fields: containerFields(path), audio: audioMd5(path) });
        const before = untouched();
        await sonitag.writeTags(path, record);
        assert.deepEqual(untouched(), before);
        await sonitag.clearTags(path);
        assert.deepEqual(untouched(), before);
      });
  }

  test('an id3 chunk before the data chunk moves to the end; the INFO list keeps its place', async () => {
    const original = fixture('mutagen_id3_before_data.wav');
    assert.deepEqual(ids(original), ['fmt ', 'LIST', 'id3 ', 'data']);
    const written = await sonitag.writeTagsToBuffer(original, { title: 'Moved' });
    assert.deepEqual(ids(written), ['fmt ', 'LIST', 'data', 'ID3 ']);
    assert.deepEqual(chunkData(written, 'LIST'), chunkData(original, 'LIST'));
  });

  test('frames nobody maps survive a write', needsMutagen, async (t) => {
    const path = scratch(t).copy('sox_comt_mutagen.aiff');
    await sonitag.writeTags(path, { title: 'Changed' });
    const frames = id3Frames(mutagenChunkDump(path));
    assert.ok(frames.PRIV);
    assert.deepEqual(frames.TIT2[0].text, ['Changed']);
    assert.deepEqual(frames.TALB[0].text, ['Mutagen Album']);
  });

  test('the timed comments of a COMT chunk survive a write', async () => {
    const original = fixture('sox_comt_mutagen.aiff');
    const written = await sonitag.writeTagsToBuffer(original, { comment: 'Not a timed comment' });
    assert.deepEqual(chunkData(written, 'COMT'), chunkData(original, 'COMT'));
  });

  test('a file without tags gains an ID3 chunk and nothing else', async () => {
    for (const name of ['plain.wav', 'plain.aiff']) {
      const original = fixture(name);
      const written = await sonitag.writeTagsToBuffer(original, { title: 'T' });
      assert.deepEqual(ids(written), [...ids(original), 'ID3 ']);
      assert.deepEqual(written.subarray(12, original.length), original.subarray(12), 'the chunks before stay in place');
      assert.deepEqual(await sonitag.writeTagsToBuffer(original, {}), original, 'an empty tag is no chunk');
    }
  });
});

describe('clearing', () => {
  for (const name of names) {
    test(`${name}: the ID3 chunk goes, the container's own items stay`, async (t) => {
      const original = fixture(name);
      const cleared = await sonitag.clearTagsToBuffer(original);
      assert.equal(ids(cleared).some(isId3), false);
      assert.deepEqual(await sonitag.readTagsFromBuffer(cleared), {});
      assert.deepEqual(await sonitag.clearTagsToBuffer(cleared), cleared);
      assert.deepEqual(soundOf(cleared), soundOf(original));
      for (const id of ['LIST', 'COMT']) assert.deepEqual(chunkData(cleared, id), chunkData(original, id), id);
      // A text keeps its characters; a zero byte ending it is not kept.
      const text = (bytes, id) => chunkData(bytes, id)?.toString('latin1').replace(/\0+$/, '');
      for (const id of ['NAME', 'AUTH', '(c) ', 'ANNO']) assert.equal(text(cleared, id), text(original, id), id);

      const path = scratch(t).copy(name);
      await sonitag.clearTags(path);
      assert.deepEqual(readFileSync(path), cleared);
    });
  }
});

describe('covers', () => {
  test('read the front cover, or null', async () => {
    assert.deepEqual(await sonitag.readCoverImageFromFile(fixturePath('mutagen_id3_before_data.wav')), png);
    assert.deepEqual(await sonitag.readCoverImageFromBuffer(fixture('sox_comt_mutagen.aiff')), png);
    assert.equal(await sonitag.readCoverImageFromBuffer(fixture('ffmpeg_text.aifc')), null);
    assert.equal(await sonitag.readCoverImageFromFile(fixturePath('ffmpeg_info.wav')), null);
  });

  test('a cover written into a file without tags is the only frame of a new ID3 chunk', async (t) => {
    for (const name of ['ffmpeg_info.wav', 'plain.aiff']) {
      const written = await sonitag.writeCoverImageToBuffer(fixture(name), png);
      assert.deepEqual(await sonitag.readTagsFromBuffer(written),
        { artists: [], albumArtists: [], image: { data: png, mimeType: 'image/png' } });
      const path = scratch(t).copy(name);
      await sonitag.writeCoverImageToFile(path, png);
      assert.deepEqual(readFileSync(path), written);
    }
  });
});

// Damaged files built from the fixtures, named by what they break.
function withU32(bytes, offset, value) {
  const copy = Buffer.from(bytes);
  if (copy.toString('latin1', 0, 4) === 'FORM') copy.writeUInt32BE(value, offset);
  else copy.writeUInt32LE(value, offset);
  return copy;
}
const sizeFieldOf = (bytes, id) => chunkList(bytes).find(([chunkId]) => chunkId === id)[1] + 4;
const withTrueSize = (bytes) => withU32(bytes, 4, bytes.length - 8);

describe('damaged files', () => {
  const wav = fixture('ffmpeg_info.wav');
  const aiff = fixture('ffmpeg_text.aiff');
  const readable = {
    riff_size_beyond_file: [withU32(wav, 4, 0xffffffff), {}],
    form_size_beyond_file: [withU32(aiff, 4, 0xffffffff), ffmpegRecord],
    data_size_beyond_file: [withU32(withU32(wav, 4, 0xffffffff), sizeFieldOf(wav, 'data'), 0xffffffff), {}],
    riff_size_smaller_than_the_chunks: [withU32(wav, 4, 100), {}],
    file_ends_inside_a_chunk_header: [withTrueSize(Buffer.concat([wav, Buffer.from('LIS')])), {}],
    odd_size_at_end_of_file: [withTrueSize(Buffer.concat([wav, Buffer.from('JUNK\x03\x00\x00\x00abc')])), {}],
    // The INFO list ends at the damaged item; the ID3v2 tag is the primary one.
    info_item_size_beyond_list: [withU32(wav, sizeFieldOf(wav, 'LIST') + 12, 0xffff), {}],
  };
  for (const [name, [bytes, expected]] of Object.entries(readable)) {
    test(`${name}: read, written with its true size, and read back`, async () => {
      assert.deepEqual(await sonitag.readTagsFromBuffer(bytes), expected);
      const written = await sonitag.writeTagsToBuffer(bytes, { title: 'Saved' });
      assert.equal((await sonitag.readTagsFromBuffer(written)).title, 'Saved');
      assert.deepEqual(await sonitag.writeTagsToBuffer(written, { title: 'Saved' }), written);
      const [, lastAt, lastSize] = chunkList(written).at(-1);
      assert.equal(containerSize(written), lastAt + lastSize + (lastSize & 1));
      const sound = bytes.toString('latin1', 0, 4) === 'FORM' ? 'SSND' : 'data';
      assert.deepEqual(chunkData(written, sound), chunkData(bytes, sound));
    });
  }

  const refused = {
    list_size_beyond_file: withU32(wav, sizeFieldOf(wav, 'LIST'), 0xfff0),
    list_too_short_for_its_type: withU32(wav, sizeFieldOf(wav, 'LIST'), 2),
    id3_chunk_size_beyond_file: withU32(aiff, sizeFieldOf(aiff, 'ID3 '), 0xfff0),
    aiff_without_comm_chunk: Buffer.from(aiff.toString('latin1').replace('COMM', 'XOMM'), 'latin1'),
    aiff_without_ssnd_chunk: Buffer.from(aiff.toString('latin1').replace('SSND', 'XSND'), 'latin1'),
  };
  for (const [name, bytes] of Object.entries(refused)) {
    test(`${name}: refused with the reading message`, async () => {
      const failure = { code: 'GenericFailure', message: 'Failed to read audio file' };
      await assert.rejects(sonitag.readTagsFromBuffer(bytes), failure);
      await assert.rejects(sonitag.writeTagsToBuffer(bytes, { title: 'T' }), failure);
      await assert.rejects(sonitag.clearTagsToBuffer(bytes), failure);
    });
  }
});
