// True Audio files end to end: reading the fixtures, writing and clearing them, their covers, and
// what mutagen and ffmpeg make of what we wrote. Every save keeps the stream (header, seek table and
// frames) byte for byte, and the items of the APE and ID3v1 tags after it.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, test } from 'node:test';

import { fixture, fixturePath, scratch, sha1 } from './helpers/files.mjs';
import { audioMd5, ffprobe, needsFfmpegAndMutagen } from './helpers/mp4_tools.mjs';
import { id3Frames, mutagenAvailable, mutagenDump, mutagenStoredTags, needsMutagen } from './helpers/mutagen.mjs';
import { fullRecord, testReadingFixtures } from './helpers/records.mjs';
import sonitag from './helpers/sonitag.mjs';

const png = fixture('cover.png');
const jpg = fixture('cover.jpg');
// Every fixture holds the stream of plain.tta, which ffmpeg decodes to this audio.
const plain = fixture('plain.tta');
const plainMd5 = needsFfmpegAndMutagen.skip ? null : audioMd5(fixturePath('plain.tta'));

// Where the stream of a True Audio file lies, found from its own layout: after a leading ID3v2
// tag, the 22-byte header, then the seek table (a size per frame, then a CRC) and the frames it
// sizes. A frame holds 256/245 of a second of samples.
function streamRange(bytes) {
  let start = 0;
  if (bytes.toString('latin1', 0, 3) === 'ID3') {
    start = 10 + ((bytes[6] << 21) | (bytes[7] << 14) | (bytes[8] << 7) | bytes[9]) + (bytes[5] & 0x10 ? 10 : 0);
  }
  assert.equal(bytes.toString('latin1', start, start + 4), 'TTA1');
  const rate = bytes.readUInt32LE(start + 10);
  const frames = Math.ceil(bytes.readUInt32LE(start + 14) / Math.floor((256 * rate) / 245));
  let end = start + 22 + 4 * frames + 4;
  for (let i = 0; i < frames; ++i) end += bytes.readUInt32LE(start + 22 + 4 * i);
  return { start, end };
}
const stream = (bytes) => bytes.subarray(streamRange(bytes).start, streamRange(bytes).end);

// The items of the tags after the stream, as mutagen reads them. The APE tag is written anew from
// its items, in the order of the fields and with the keys' usual case ("title" comes back as
// "Title"): APE keys compare without regard to case, and the order of items means nothing.
function endTags(path) {
  const { APE, ID3v1 } = mutagenStoredTags(path);
  const ape = APE?.items.map(({ key, ...value }) => JSON.stringify({ key: key.toLowerCase(), ...value })).sort();
  return { ape, id3v1: ID3v1 };
}

// Checks what every save must keep, and that the path form writes the bytes of the buffer form.
async function checkSaved(t, name, written, save) {
  assert.deepEqual(stream(written), plain, 'the stream is unchanged');
  const path = scratch(t).copy(name);
  await save(path);
  assert.deepEqual(readFileSync(path), written, 'the path form writes the bytes of the buffer form');
  if (mutagenAvailable) assert.deepEqual(endTags(path), endTags(fixturePath(name)), 'the APE and ID3v1 items are kept');
  if (plainMd5) assert.equal(audioMd5(path), plainMd5, 'ffmpeg decodes the same audio');
  return path;
}

const mutagenRecord = {
  title: 'TTA Title \u00e9',
  artists: ['Artist One', 'Artist Two'],
  album: 'TTA Album',
  year: 2005,
  genre: 'Ambient',
  track: { no: 4, of: 9 },
  albumArtists: ['Album Artist'],
  comment: 'TTA comment',
  disc: { no: 1, of: 2 },
  image: { data: png, mimeType: 'image/png', description: 'Front' },
};

describe('reading', () => {
  // ffmpeg's APE tag is not the primary tag: it shows in readMetadata alone.
  testReadingFixtures({ 'plain.tta': {}, 'ffmpeg.tta': {}, 'mutagen.tta': mutagenRecord });

  test('readMetadata names the container and each tag in file order, the common fields from the APE tag too', async () => {
    const tagged = await sonitag.readMetadata(fixturePath('mutagen.tta'));
    assert.equal(tagged.container, 'True Audio');
    assert.equal(tagged.codec, 'TTA');
    assert.deepEqual(tagged.tags.map((tag) => [tag.format, tag.primary]),
      [['ID3v2.4', true], ['APEv2', false], ['ID3v1', false]]);
    assert.equal(tagged.common.title, mutagenRecord.title);

    const ffmpeg = await sonitag.readMetadataFromBuffer(fixture('ffmpeg.tta'));
    assert.deepEqual(ffmpeg.tags.map((tag) => tag.format), ['APEv2']);
    assert.deepEqual([ffmpeg.common.title, ffmpeg.common.artists, ffmpeg.common.album],
      ['FF Title', ['FF Artist'], 'FF Album']);
  });
});

const record = fullRecord({ data: png, mimeType: 'image/png', description: 'New front' });
const expectedFrames = {
  TIT2: ['New Title'], TPE1: ['First'], 'TXXX:ARTISTS': ['First, Second'], TALB: ['New Album'],
  TDRC: ['2024'], TCON: ['Electronic'], TRCK: ['7/10'], TPOS: ['2/3'], TPE2: ['The Band'],
};

describe('writing', () => {
  for (const name of ['plain.tta', 'ffmpeg.tta', 'mutagen.tta']) {
    test(`${name}: mutagen and ffprobe read what we wrote, the stream and the end tags are unchanged`, needsMutagen, async (t) => {
      const written = await sonitag.writeTagsToBuffer(fixture(name), record);
      assert.deepEqual(await sonitag.writeTagsToBuffer(written, record), written, 'saving again gives the same bytes');
      const path = await checkSaved(t, name, written, (p) => sonitag.writeTags(p, record));

      const dump = mutagenDump(path);
      assert.deepEqual(dump.id3.version, [2, 4, 0]);
      const frames = id3Frames(dump);
      for (const [id, text] of Object.entries(expectedFrames)) assert.deepEqual(frames[id]?.[0].text, text, id);
      assert.deepEqual(frames.COMM.find((c) => c.desc === '').text, ['New comment']);
      assert.deepEqual(frames.APIC.filter((p) => p.type === 3),
        [{ id: 'APIC', type: 3, mime: 'image/png', desc: 'New front', data: { size: png.length, sha1: sha1(png) } }]);
      // ffmpeg prefers the tags at the end to ID3v2; with none there, it reads ours.
      if (name === 'plain.tta' && !needsFfmpegAndMutagen.skip) {
        const { tags } = ffprobe(path);
        assert.deepEqual([tags.title, tags.artist, tags.album, tags.track], ['New Title', 'First', 'New Album', '7/10']);
      }
      assert.deepEqual(await sonitag.readTags(path), record);
    });
  }

  test('frames nobody maps and the back cover survive a write', needsMutagen, async (t) => {
    const path = scratch(t).copy('mutagen.tta');
    await sonitag.writeTags(path, { title: 'Changed' });
    const frames = id3Frames(mutagenDump(path));
    assert.ok(frames.PRIV);
    assert.deepEqual(frames.APIC.map((p) => [p.type, p.desc, p.data.sha1]), [[3, 'Front', sha1(png)], [4, 'Back', sha1(jpg)]]);
    assert.deepEqual([frames.TIT2[0].text, frames.TALB[0].text], [['Changed'], ['TTA Album']]);
  });
});

describe('clearing', () => {
  test('removes the ID3v2 tag and keeps the APE and ID3v1 tags', async (t) => {
    const cleared = await sonitag.clearTagsToBuffer(fixture('mutagen.tta'));
    assert.equal(cleared.toString('latin1', 0, 4), 'TTA1', 'the file starts with its stream');
    await checkSaved(t, 'mutagen.tta', cleared, (p) => sonitag.clearTags(p));
    assert.deepEqual(await sonitag.readTagsFromBuffer(cleared), {});
    assert.deepEqual((await sonitag.readMetadataFromBuffer(cleared)).tags.map((tag) => tag.format), ['APEv2', 'ID3v1']);
  });
});

describe('covers', () => {
  test('read the front cover, or null', async () => {
    assert.deepEqual(await sonitag.readCoverImageFromFile(fixturePath('mutagen.tta')), png);
    assert.deepEqual(await sonitag.readCoverImageFromBuffer(fixture('mutagen.tta')), png);
    assert.equal(await sonitag.readCoverImageFromBuffer(fixture('ffmpeg.tta')), null);
    assert.equal(await sonitag.readCoverImageFromFile(fixturePath('plain.tta')), null);
  });

  test('writing a cover replaces the front cover and keeps the back cover', needsMutagen, async (t) => {
    const written = await sonitag.writeCoverImageToBuffer(fixture('mutagen.tta'), jpg);
    const path = await checkSaved(t, 'mutagen.tta', written, (p) => sonitag.writeCoverImageToFile(p, jpg));
    assert.deepEqual(id3Frames(mutagenDump(path)).APIC.map((p) => [p.type, p.mime, p.desc, p.data.sha1]),
      [[3, 'image/jpeg', '', sha1(jpg)], [4, 'image/jpeg', 'Back', sha1(jpg)]]);
    assert.deepEqual((await sonitag.readTags(path)).image, { data: jpg, mimeType: 'image/jpeg' });
  });

  test('a cover written into a file without ID3v2 is the only frame of a new tag', async (t) => {
    const written = await sonitag.writeCoverImageToBuffer(fixture('ffmpeg.tta'), png);
    await checkSaved(t, 'ffmpeg.tta', written, (p) => sonitag.writeCoverImageToFile(p, png));
    assert.deepEqual(await sonitag.readTagsFromBuffer(written),
      { artists: [], albumArtists: [], image: { data: png, mimeType: 'image/png' } });
  });
});
