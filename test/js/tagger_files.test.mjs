// Files tagged by the tools people use, each in its own way: kid3's and ffmpeg's track and disc
// pairs in one Vorbis field, covers of kind other from ffmpeg, lame and opusenc, iTunes' machine
// data in ID3v2 comment frames (written by mutagen as iTunes writes them), and single artists
// whose names hold commas. What we write is checked with mutagen.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, test } from 'node:test';

import { oggPictures } from './helpers/flac_tools.mjs';
import { fixture, fixturePath, id3RawFrames, scratch } from './helpers/files.mjs';
import { id3Frames, mutagenDump, needsMutagen } from './helpers/mutagen.mjs';
import sonitag from './helpers/sonitag.mjs';
import { testReadingFixtures } from './helpers/records.mjs';

const jpg = fixture('cover.jpg');
const png = fixture('cover.png');
const otherCover = { data: jpg, mimeType: 'image/jpeg' };
const pairs = { track: { no: 3, of: 12 }, disc: { no: 1, of: 2 } };

const expectedRecords = {
  'kid3_pairs.flac': { title: 'Kid3 Title', artists: ['Earth, Wind & Fire'], albumArtists: [], ...pairs },
  'ffmpeg_pairs.ogg': { title: 'FF Pairs', artists: ['Earth, Wind & Fire'], albumArtists: [], ...pairs },
  'kid3_artist.mp3': {
    title: 'Kid3 Title', artists: ['Tyler, the Creator'], albumArtists: [], track: { no: 3, of: 12 }, comment: 'Kid3 comment',
  },
  'ffmpeg_other_cover.mp3': { title: 'FF Other Cover', artists: [], albumArtists: [], image: otherCover },
  'ffmpeg_other_cover.flac': { title: 'FF Other Cover', artists: [], albumArtists: [], image: otherCover },
  'lame_ti.mp3': { title: 'Lame Cover', artists: [], albumArtists: [], image: otherCover },
  'opus_other_cover.opus': {
    title: 'Opus Other Cover', artists: ['Earth, Wind & Fire', 'Tyler, the Creator'], albumArtists: [],
    image: { ...otherCover, description: 'Other cover' },
  },
  'mutagen_itunes.mp3': { title: 'iTunes Title', artists: ['Earth, Wind & Fire'], albumArtists: [], comment: 'Real comment' },
  'mutagen_itunes_gapless.mp3': { title: 'iTunes Title', artists: ['Earth, Wind & Fire'], albumArtists: [] },
};

describe('reading', () => {
  testReadingFixtures(expectedRecords);
});

// The number and total fields mutagen reads, in a fixed order.
function positionFields(path) {
  return mutagenDump(path).comments.fields
    .filter(([key]) => /^(TRACK|DISC)(NUMBER|TOTAL)$/i.test(key))
    .map(([key, value]) => `${key.toUpperCase()}=${value}`)
    .sort();
}

describe('track and disc pairs in one Vorbis field', () => {
  for (const name of ['kid3_pairs.flac', 'ffmpeg_pairs.ogg']) {
    test(`${name}: a write keeps the totals, as fields of their own`, needsMutagen, async (t) => {
      const dir = scratch(t);
      const titled = dir.write(`titled-${name}`, await sonitag.writeTagsToBuffer(fixture(name), { title: 'T' }));
      assert.deepEqual(positionFields(titled), ['DISCNUMBER=1', 'DISCTOTAL=2', 'TRACKNUMBER=3', 'TRACKTOTAL=12']);
      assert.deepEqual((await sonitag.readTags(titled)).track, { no: 3, of: 12 });

      const numbered = dir.copy(name);
      await sonitag.writeTags(numbered, { track: { no: 5 }, disc: { no: 2 } });
      assert.deepEqual(positionFields(numbered), ['DISCNUMBER=2', 'DISCTOTAL=2', 'TRACKNUMBER=5', 'TRACKTOTAL=12']);
      const record = await sonitag.readTags(numbered);
      assert.deepEqual([record.track, record.disc], [{ no: 5, of: 12 }, { no: 2, of: 2 }]);
    });
  }
});

// The picture types of a file as mutagen reads them, in file order.
function pictureTypes(path) {
  if (path.endsWith('.mp3')) return id3Frames(mutagenDump(path)).APIC.map((frame) => frame.type);
  if (path.endsWith('.flac')) return mutagenDump(path).pictures.map((picture) => picture.type);
  return oggPictures(path).pictures.map((picture) => picture.type);
}

describe('covers of kind other', () => {
  for (const name of ['ffmpeg_other_cover.mp3', 'ffmpeg_other_cover.flac', 'lame_ti.mp3', 'opus_other_cover.opus']) {
    test(`${name}: the picture is the cover until a front cover is written, which takes its place`, needsMutagen, async (t) => {
      assert.deepEqual(pictureTypes(fixturePath(name)), [0]);
      assert.deepEqual(await sonitag.readCoverImageFromFile(fixturePath(name)), jpg);
      assert.deepEqual(await sonitag.readCoverImageFromBuffer(fixture(name)), jpg);

      const path = scratch(t).copy(name);
      await sonitag.writeCoverImageToFile(path, png);
      assert.deepEqual(await sonitag.readCoverImageFromFile(path), png);
      assert.deepEqual(pictureTypes(path), [3]);

      await sonitag.clearTags(path);
      assert.equal(await sonitag.readCoverImageFromFile(path), null);
    });
  }
});

// The bodies of the comment frames of iTunes' machine data, as they stand in the file.
const itunesFrames = (bytes) =>
  id3RawFrames(bytes).filter((frame) => frame.id === 'COMM' && frame.body.toString('latin1', 4, 8) === 'iTun');

// The comment frames mutagen reads, in file order.
const comments = (path) => (id3Frames(mutagenDump(path)).COMM ?? []).map(({ lang, desc, text }) => ({ lang, desc, text }));

describe("iTunes' comment frames", () => {
  // In file order: mutagen puts the smaller frames first.
  const machineData = [
    { lang: 'eng', desc: 'iTunPGAP', text: ['0'] },
    { lang: 'eng', desc: 'iTunSMPB', text: [' 00000000 00000210 000003C8 0000000000000A38 00000000 00000000 00000000 00000000'] },
    { lang: 'eng', desc: 'iTunNORM', text: [' 00000316 00000316 00000A2F 00000A2F 00000000 00000000 00007FFF 00007FFF 00000000 00000000'] },
  ];

  for (const name of ['mutagen_itunes.mp3', 'mutagen_itunes_gapless.mp3']) {
    test(`${name}: writing a comment replaces only the comment and keeps the machine data byte for byte`, needsMutagen, async (t) => {
      const original = fixture(name);
      assert.equal(itunesFrames(original).length, 3);
      const before = comments(fixturePath(name));
      assert.deepEqual(before.filter((frame) => frame.desc !== ''), machineData);
      assert.equal(before[0].desc, 'iTunPGAP', 'the first comment frame holds machine data');
      const dir = scratch(t);

      const titled = dir.write(`titled-${name}`, await sonitag.writeTagsToBuffer(original, { title: 'T' }));
      assert.deepEqual(comments(titled), before);
      assert.deepEqual(itunesFrames(readFileSync(titled)), itunesFrames(original));

      const path = dir.copy(name);
      await sonitag.writeTags(path, { comment: 'New comment' });
      assert.deepEqual(comments(path), [...machineData, { lang: 'XXX', desc: '', text: ['New comment'] }]);
      assert.deepEqual(itunesFrames(readFileSync(path)), itunesFrames(original));
      assert.equal((await sonitag.readTags(path)).comment, 'New comment');

      await sonitag.clearTags(path);
      assert.equal(mutagenDump(path).id3, null, 'clearing still empties the whole tag');
    });
  }
});

describe('single artists', () => {
  test('the artist list keeps its comma rule: written over a single artist, an entry with a comma reads back as two', needsMutagen, async (t) => {
    const path = scratch(t).copy('kid3_artist.mp3');
    await sonitag.writeTags(path, { artists: ['Tyler, the Creator', 'Frank Ocean'] });
    const frames = id3Frames(mutagenDump(path));
    assert.deepEqual(frames.TPE1[0].text, ['Tyler, the Creator']);
    assert.deepEqual(frames['TXXX:ARTISTS'][0].text, ['Tyler, the Creator, Frank Ocean']);
    assert.deepEqual((await sonitag.readTags(path)).artists, ['Tyler', 'the Creator', 'Frank Ocean']);
  });
});
