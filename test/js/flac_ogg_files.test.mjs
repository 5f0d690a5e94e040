// FLAC, Ogg Vorbis, Opus and Speex files end to end: reading the fixtures, writing and clearing
// them, and what flac, ogginfo, opusinfo, ffmpeg, metaflac and mutagen make of what we wrote.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, test } from 'node:test';

import { audioMd5, metaflacView, needsTools, oggPictures, toolComplaint } from './helpers/flac_tools.mjs';
import { fixture, fixturePath, scratch, sha1 } from './helpers/files.mjs';
import { mutagenDump, needsMutagen } from './helpers/mutagen.mjs';
import sonitag from './helpers/sonitag.mjs';
import { fullRecord, testReadingFixtures } from './helpers/records.mjs';

const png = fixture('cover.png');
const jpg = fixture('cover.jpg');
const bigPng = fixture('cover_big.png');
const oggenc = {
  title: 'Oggenc Title', artists: ['Oggenc Artist'], album: 'Oggenc Album', year: 2011, genre: 'Pop', track: { no: 4 },
  albumArtists: [], comment: 'Oggenc comment',
};
const metaflac = {
  title: 'Metaflac Title', artists: ['Artist One', 'Artist Two'], album: 'Metaflac Album', year: 2003, genre: 'Jazz',
  track: { no: 3, of: 12 }, albumArtists: ['Album Artist'], comment: 'A comment', disc: { no: 1, of: 2 },
  image: { data: png, mimeType: 'image/png', description: 'Front' },
};

const expectedRecords = {
  'flac_metaflac.flac': metaflac,
  'flac_id3v2.flac': metaflac,
  'flac_mutagen.flac': {
    title: 'Mutagen Title \u00e9', artists: ['Artist One', 'Artist Two'], album: 'Mutagen Album', year: 1999,
    track: { no: 7, of: 9 }, albumArtists: [], disc: { of: 3 },
    image: { data: png, mimeType: 'image/png', description: 'Block front' },
  },
  'flac_no_padding.flac': { title: 'No Padding', artists: ['Flac Artist'], albumArtists: [] },
  'flac_pictures_only.flac': { artists: [], albumArtists: [], image: { data: png, mimeType: 'image/png', description: 'Front' } },
  'ffmpeg.flac': {
    title: 'FF Title', artists: ['FF Artist'], album: 'FF Album', year: 2010, genre: 'Rock', track: { no: 2, of: 5 },
    albumArtists: [], image: { data: jpg, mimeType: 'image/jpeg' },
  },
  'vorbis_oggenc.ogg': oggenc,
  'vorbis_coverart.ogg': { ...oggenc, image: { data: png, mimeType: 'image/png' } },
  'vorbis_chained.ogg': oggenc,
  'vorbis_big_picture.ogg': { ...oggenc, image: { data: bigPng, mimeType: 'image/png', description: 'Big' } },
  'ffmpeg.ogg': { title: 'FF Vorbis', artists: ['FF Artist'], albumArtists: [] },
  'opus_opusenc.opus': {
    title: 'Opusenc Title', artists: ['Opusenc Artist'], album: 'Opusenc Album', year: 2012, genre: 'Ambient', track: { no: 5 },
    albumArtists: [], image: { data: bigPng, mimeType: 'image/png', description: 'Big front' },
  },
  'opus_plain.opus': { artists: [], albumArtists: [] },
  'opus_mutagen.opus': { title: 'Mutagen Opus', artists: ['A', 'B'], albumArtists: [] },
  'speex_speexenc.spx': { title: 'Speex Title', artists: [], album: 'Speex Album', albumArtists: [] },
  'ffmpeg.spx': { title: 'FF Speex', artists: [], albumArtists: [] },
};

const kindOf = (name) => (name.endsWith('.flac') ? 'flac' : name.endsWith('.opus') ? 'opus' : 'ogg');

describe('reading', () => {
  testReadingFixtures(expectedRecords);

  test('the front cover of a FLAC file is the Vorbis one, not the leading ID3v2 one', async () => {
    assert.deepEqual(await sonitag.readCoverImageFromFile(fixturePath('flac_id3v2.flac')), png);
    assert.deepEqual(await sonitag.readCoverImageFromBuffer(fixture('opus_opusenc.opus')), bigPng);
    assert.deepEqual(await sonitag.readCoverImageFromBuffer(fixture('vorbis_coverart.ogg')), png,
      'a COVERART picture, of kind other, stands in for the missing front cover');
  });
});

const record = fullRecord({ data: png, mimeType: 'image/png', description: 'New front' }, { title: 'New Title \u00fc' });

const expectedFields = [
  'TITLE=New Title \u00fc', 'ARTIST=First', 'ARTISTS=First, Second', 'ALBUM=New Album', 'YEAR=2024', 'DATE=2024',
  'GENRE=Electronic', 'TRACKNUMBER=7', 'TRACKTOTAL=10', 'DISCNUMBER=2', 'DISCTOTAL=3', 'ALBUMARTIST=The Band',
  'COMMENT=New comment',
];
const newFront = { type: 3, mime: 'image/png', desc: 'New front', width: 16, height: 16, depth: 24, colors: 0,
  data: { size: png.length, sha1: sha1(png) } };

// The comment fields and pictures that the Xiph tools and mutagen read from a file: pictures of
// PICTURE blocks, then of METADATA_BLOCK_PICTURE fields, then one per COVERART field.
function foreignView(path, kind) {
  const dump = mutagenDump(path);
  const fields = (dump.comments?.fields ?? []).map(([key, value]) => `${key}=${value}`);
  if (kind === 'flac') {
    const view = metaflacView(path);
    assert.deepEqual(view.comments?.fields ?? [], fields, 'metaflac and mutagen agree');
  }
  const inFields = oggPictures(path);
  return {
    vendor: dump.comments?.vendor ?? null,
    fields: fields.filter((f) => !/^(METADATA_BLOCK_PICTURE|COVERART)=/i.test(f)),
    pictures: [...(dump.pictures ?? []), ...inFields.pictures, ...Array(inFields.coverart).fill({ type: 0 })],
  };
}

// Written, a file stays valid, decodes to the same audio, and saves to the same bytes again.
async function checkedWrite(t, name, write) {
  const original = fixture(name);
  const written = await write(original);
  assert.deepEqual(fixture(name), original, "the caller's buffer is unchanged");
  assert.deepEqual(await write(written), written, 'saving again gives the same bytes');
  const dir = scratch(t);
  const before = dir.copy(name, `before-${name}`);
  const path = dir.write(name, written);
  assert.equal(toolComplaint(path, kindOf(name)), null);
  assert.equal(audioMd5(path), audioMd5(before), 'the decoded audio is unchanged');
  return path;
}

const interop = { ...needsMutagen, ...needsTools, skip: needsMutagen.skip ?? needsTools.skip };

describe('writing', () => {
  for (const name of Object.keys(expectedRecords)) {
    test(`${name}: the tools accept what we wrote and read it back`, interop, async (t) => {
      const path = await checkedWrite(t, name, (bytes) => sonitag.writeTagsToBuffer(bytes, record));
      const fileForm = scratch(t).copy(name);
      await sonitag.writeTags(fileForm, record);
      assert.deepEqual(readFileSync(fileForm), readFileSync(path), 'the path form writes the bytes of the buffer form');

      const old = foreignView(fixturePath(name), kindOf(name));
      const view = foreignView(path, kindOf(name));
      assert.equal(view.vendor, old.vendor ?? '', 'the vendor string is kept');
      // Fields we do not map stay as they were, before ours; no ENCODER field appears that was not there.
      const mapped = /^(TITLE|ARTISTS?|ALBUM|ALBUMARTIST|YEAR|DATE|GENRE|TRACKNUMBER|TRACKTOTAL|TOTALTRACKS|DISCNUMBER|DISCTOTAL|TOTALDISCS|COMMENT)=/i;
      const kept = old.fields.filter((f) => !mapped.test(f)).map((f) => f.replace(/^encoder=/i, 'ENCODER='));
      assert.deepEqual(view.fields, [...kept, ...expectedFields]);
      assert.equal(view.fields.some((f) => f.startsWith('ENCODER=')), old.fields.some((f) => /^ENCODER=/i.test(f)));
      assert.deepEqual(view.pictures[0], newFront);
      // The new cover takes the place of the front covers, or of the picture of kind other that was the cover.
      const fronts = old.pictures.filter((p) => p.type === 3).length;
      const replaced = fronts || Math.min(1, old.pictures.filter((p) => p.type === 0).length);
      assert.equal(view.pictures.length, old.pictures.length - replaced + 1, 'other pictures stay');
      assert.deepEqual(await sonitag.readTags(path), record);
    });
  }

  test('a FLAC file loses its leading ID3v2 tag', needsTools, async (t) => {
    const stripped = await checkedWrite(t, 'flac_id3v2.flac', (bytes) => sonitag.writeTagsToBuffer(bytes, { title: 'T' }));
    assert.equal(readFileSync(stripped).toString('latin1', 0, 4), 'fLaC');
  });

  test('a FLAC file without padding gains 1024 bytes of it', needsTools, async (t) => {
    const padded = await checkedWrite(t, 'flac_no_padding.flac', (bytes) => sonitag.writeTagsToBuffer(bytes, { title: 'T' }));
    assert.deepEqual(metaflacView(padded).blocks.map((b) => b.type), ['STREAMINFO', 'SEEKTABLE', 'VORBIS_COMMENT', 'PADDING']);
    assert.equal(metaflacView(padded).blocks.at(-1).length, 1024);
  });

  test('a legacy COVERART picture is written back as a METADATA_BLOCK_PICTURE field', interop, async (t) => {
    const path = await checkedWrite(t, 'vorbis_coverart.ogg', (bytes) => sonitag.writeTagsToBuffer(bytes, { album: 'A' }));
    const pictures = oggPictures(path);
    assert.equal(pictures.coverart, 0);
    assert.deepEqual(pictures.pictures, [{ type: 0, mime: 'image/png', desc: '', width: 16, height: 16, depth: 24, colors: 0,
      data: { size: png.length, sha1: sha1(png) } }]);
  });

  test('a multi-page comment packet grows and shrinks', interop, async (t) => {
    const image = { data: bigPng };
    const grown = await checkedWrite(t, 'vorbis_oggenc.ogg', (bytes) => sonitag.writeTagsToBuffer(bytes, { image }));
    assert.equal(oggPictures(grown).pictures[0].data.sha1, sha1(bigPng));
    const shrunk = await checkedWrite(t, 'opus_opusenc.opus', (bytes) => sonitag.clearTagsToBuffer(bytes));
    assert.deepEqual(oggPictures(shrunk).pictures, []);
  });

  test('a chained file keeps its second stream', needsTools, async (t) => {
    const path = await checkedWrite(t, 'vorbis_chained.ogg', (bytes) => sonitag.writeTagsToBuffer(bytes, record));
    const original = fixture('vorbis_chained.ogg');
    const second = original.subarray(fixture('vorbis_oggenc.ogg').length);
    assert.deepEqual(readFileSync(path).subarray(-second.length), second);
  });
});

describe('clearing', () => {
  test('a FLAC file keeps no comment block and no pictures', needsTools, async (t) => {
    const path = await checkedWrite(t, 'flac_metaflac.flac', (bytes) => sonitag.clearTagsToBuffer(bytes));
    assert.deepEqual(metaflacView(path).blockTypes, ['STREAMINFO', 'SEEKTABLE', 'PADDING']);
    assert.deepEqual(await sonitag.readTags(path), {});
    assert.equal(await sonitag.readCoverImageFromFile(path), null);
  });

  for (const name of ['opus_opusenc.opus', 'vorbis_oggenc.ogg', 'speex_speexenc.spx']) {
    test(`${name} keeps its comment packet with the vendor string and no fields`, interop, async (t) => {
      const path = await checkedWrite(t, name, (bytes) => sonitag.clearTagsToBuffer(bytes));
      const dump = mutagenDump(path);
      assert.equal(dump.comments.vendor, mutagenDump(fixturePath(name)).comments.vendor);
      assert.deepEqual(dump.comments.fields, []);
      assert.deepEqual(await sonitag.readTags(path), { artists: [], albumArtists: [] });
    });
  }

  test('the path form clears as the buffer form does', async (t) => {
    const path = scratch(t).copy('flac_mutagen.flac');
    await sonitag.clearTags(path);
    assert.deepEqual(readFileSync(path), await sonitag.clearTagsToBuffer(fixture('flac_mutagen.flac')));
  });
});

describe('covers', () => {
  for (const name of ['flac_pictures_only.flac', 'speex_speexenc.spx', 'opus_mutagen.opus']) {
    test(`${name}: a new front cover replaces the old one and keeps the others`, interop, async (t) => {
      const path = await checkedWrite(t, name, (bytes) => sonitag.writeCoverImageToBuffer(bytes, jpg));
      assert.deepEqual(await sonitag.readCoverImageFromFile(path), jpg);
      const pictures = foreignView(path, kindOf(name)).pictures;
      assert.deepEqual(pictures.map((p) => [p.type, p.mime, p.desc, p.width, p.height]),
        [[3, 'image/jpeg', '', 8, 8], ...(name.endsWith('.flac') ? [[4, 'image/jpeg', 'Back', 8, 8]] : [])]);
      const fileForm = scratch(t).copy(name);
      await sonitag.writeCoverImageToFile(fileForm, jpg);
      assert.deepEqual(readFileSync(fileForm), readFileSync(path));
    });
  }
});

describe('damaged files', () => {
  const cut = (name, length) => fixture(name).subarray(0, length);
  const withByte = (bytes, at, value) => {
    const copy = Buffer.from(bytes);
    copy[at] = value;
    return copy;
  };

  // The blocks before the damage are read; where the audio begins is not known, so saves refuse.
  // Each with the offset of the block the walk stops at.
  const cutShort = {
    'a FLAC file cut inside its comment block': [cut('flac_metaflac.flac', 100), 4 + 38 + 22],
    'a FLAC block length beyond the file': [withByte(fixture('flac_no_padding.flac'), 4 + 4 + 34 + 1, 0x7f), 4 + 38],
  };
  for (const [what, [bytes, offset]] of Object.entries(cutShort)) {
    test(`${what} reads what comes before and refuses saves`, async () => {
      assert.deepEqual(await sonitag.readTagsFromBuffer(bytes), {});
      const { warnings } = await sonitag.readMetadataFromBuffer(bytes);
      assert.deepEqual(warnings, [{ text: 'failed to fill whole buffer', offset }]);
      await assert.rejects(sonitag.writeTagsToBuffer(bytes, { title: 'T' }),
        { message: 'Failed to write audio to buffer: failed to fill whole buffer' });
      await assert.rejects(sonitag.clearTagsToBuffer(bytes), { message: 'Failed to write audio file: failed to fill whole buffer' });
    });
  }

  const unreadable = {
    'a FLAC file whose first block is no STREAMINFO': withByte(fixture('flac_no_padding.flac'), 4, 0x01),
    'an Ogg file cut inside its comment packet': cut('opus_opusenc.opus', 30000),
    'an Ogg comment packet spanning a missing page': Buffer.concat([
      cut('opus_opusenc.opus', 65354), fixture('opus_opusenc.opus').subarray(98148)]),
  };
  for (const [what, bytes] of Object.entries(unreadable)) {
    test(`${what} is refused by every function`, async () => {
      await assert.rejects(sonitag.readTagsFromBuffer(bytes), { message: 'Failed to read audio file' });
      await assert.rejects(sonitag.readCoverImageFromBuffer(bytes), { message: 'Failed to read audio file' });
      await assert.rejects(sonitag.writeTagsToBuffer(bytes, { title: 'T' }), { message: 'Failed to read audio file' });
      await assert.rejects(sonitag.clearTagsToBuffer(bytes), { message: 'Failed to read audio file' });
    });
  }

  test('an Opus file whose second packet is not OpusTags cannot be saved', async () => {
    const opus = Buffer.from(fixture('opus_plain.opus'));
    const tags = opus.indexOf('OpusTags');
    opus.write('OpusTagz', tags, 'latin1');
    await assert.rejects(sonitag.writeTagsToBuffer(opus, { title: 'T' }),
      { message: 'Failed to write audio to buffer: Opus: File missing magic signature' });
    await assert.rejects(sonitag.clearTagsToBuffer(opus),
      { message: 'Failed to write audio file: Opus: File missing magic signature' });
  });

  test('pictures and fields that do not decode are dropped', async () => {
    // Damage the base64 of the picture field: the rest of the tag is still read.
    const opus = Buffer.from(fixture('opus_mutagen.opus'));
    const withPicture = await sonitag.writeCoverImageToBuffer(opus, png);
    const at = withPicture.indexOf('METADATA_BLOCK_PICTURE=') + 'METADATA_BLOCK_PICTURE='.length;
    const damaged = withByte(withPicture, at, '*'.charCodeAt(0));
    assert.deepEqual(await sonitag.readTagsFromBuffer(damaged), expectedRecords['opus_mutagen.opus']);
  });
});
