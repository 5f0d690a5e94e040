// What taggers store in ways of their own (test/fixtures/make_taggers.sh): kid3's APE keys,
// mutagen's NUL-separated APE values and its APE tag after an ID3v1 tag, ffmpeg's comment and its
// pictures without descriptions, Picard's MusicBrainz ids in ID3v2.3, APE cover art. What we write
// is checked with mutagen and ffprobe.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, test } from 'node:test';

import { fixture, fixturePath, id3RawFrames, scratch } from './helpers/files.mjs';
import { ffprobe } from './helpers/mp4_tools.mjs';
import { ffmpegAvailable } from './helpers/big_audio.mjs';
import { id3Frames, mutagenAvailable, mutagenDump, needsMutagen } from './helpers/mutagen.mjs';
import sonitag from './helpers/sonitag.mjs';
import { testReadingFixtures } from './helpers/records.mjs';

const needsFfprobeAndMutagen = ffmpegAvailable && mutagenAvailable ? {} : { skip: 'needs ffprobe and python3-mutagen' };
const jpg = fixture('cover.jpg');
const png = fixture('cover.png');

describe('reading', () => {
  testReadingFixtures({
    'kid3_keys.wv': {
      title: 'Kid3 Title', artists: ['Kid3 Artist'], albumArtists: ['Kid3 Band'], track: { no: 3, of: 12 },
      disc: { no: 1, of: 2 }, comment: 'Kid3 comment',
    },
    'mutagen_multi.wv': { title: 'Multi', artists: ['A One', 'B Two'], genre: 'Rock', albumArtists: [] },
    'mutagen_id3v1_ape.wv': { title: 'Multi', artists: ['A One', 'B Two'], genre: 'Rock', albumArtists: [] },
    'ffmpeg_comment.mp3': { title: 'FF Comment', artists: [], albumArtists: [], comment: 'FF comment' },
    'ffmpeg_comment.flac': { title: 'FF Comment', artists: [], albumArtists: [], comment: 'FF comment' },
  });

  test('readMetadata gives each value of an APE item on its own, in the common fields and the stored view', async () => {
    const { common, tags } = await sonitag.readMetadata(fixturePath('mutagen_multi.wv'));
    assert.equal(common.genre, 'Rock');
    assert.deepEqual(common.artists, ['A One', 'B Two']);
    assert.deepEqual(tags[0].items.filter((item) => item.key === 'Mood').map((item) => item.text), ['Calm', 'Late']);
    assert.deepEqual((await sonitag.readMetadata(fixturePath('kid3_keys.wv'))).common.disc, { no: 1, of: 2 });
  });

  test("readMetadata: Picard's MusicBrainz artist ids in ID3v2.3 are a list", needsMutagen, async () => {
    const path = fixturePath('picard_ids_v23.mp3');
    const ids = ['b10bbbfc-cf9e-42e0-be17-e2c3e1d2600d', 'ba550d0e-adac-4864-b88b-407cab5e76af'];
    // Written by mutagen as Picard writes ID3v2.3: one text, the ids joined by "/".
    assert.deepEqual(id3Frames(mutagenDump(path))['TXXX:MusicBrainz Artist Id'][0].text, [ids.join('/')]);
    const { common } = await sonitag.readMetadata(path);
    assert.deepEqual(common.musicBrainz, { artistIds: ids, albumArtistIds: ['89ad4ac3-39f7-470e-963a-56509c546377'] });
  });

  test('readMetadata lists APE cover art items among the pictures, the front cover as the image', async () => {
    const { common, tags } = await sonitag.readMetadata(fixturePath('musepack_covers.mpc'));
    const pictures = tags[0].pictures.map(({ kind, mimeType, description, data }) => ({ kind, mimeType, description, data }));
    assert.deepEqual(pictures, [
      { kind: 3, mimeType: 'image/png', description: 'front.png', data: png },
      { kind: 4, mimeType: 'image/jpeg', description: 'back.jpg', data: jpg },
    ]);
    assert.equal(tags[0].pictures[0].data, common.image.data, 'the front cover is one Buffer');
    assert.ok(!tags[0].items.some((item) => item.key.startsWith('Cover Art')));
  });

  test('readMetadata with pictures: false describes the APE cover art items without their bytes', async () => {
    const { common, tags } = await sonitag.readMetadata(fixturePath('musepack_covers.mpc'), { pictures: false });
    assert.deepEqual(tags[0].pictures, [
      { kind: 3, mimeType: 'image/png', description: 'front.png', size: png.length },
      { kind: 4, mimeType: 'image/jpeg', description: 'back.jpg', size: jpg.length },
    ]);
    assert.equal(common.image.size, png.length);
    assert.equal('data' in common.image, false);
  });
});

describe('writing APE tags', () => {
  test('values separated by NUL stay so, in an item each key, whatever else is written', needsMutagen, async (t) => {
    const path = scratch(t).copy('mutagen_multi.wv');
    const before = mutagenDump(path).ape;
    await sonitag.writeTags(path, { album: 'New Album' });
    assert.deepEqual(mutagenDump(path).ape, { ...before, Album: 'New Album' });
    await sonitag.writeTags(path, { artists: ['C Three'] });
    assert.deepEqual((await sonitag.readTags(path)).artists, ['C Three']);
    assert.equal(mutagenDump(path).ape.Genre, 'Rock\u0000Pop');
  });

  test("kid3's keys take the new values, and no second key appears", needsMutagen, async (t) => {
    const dir = scratch(t);
    const tags = dir.copy('kid3_keys.wv');
    await sonitag.writeTags(tags, { disc: { no: 2, of: 3 }, albumArtists: ['New Band'], title: 'New' });
    const metadata = dir.copy('kid3_keys.wv', 'metadata-kid3_keys.wv');
    await sonitag.writeMetadata(metadata, { disc: { no: 2, of: 3 }, albumArtists: ['New Band'], title: 'New' });
    for (const path of [tags, metadata]) {
      const items = mutagenDump(path).ape;
      assert.deepEqual(Object.keys(items).sort(), ['ALBUMARTIST', 'ARTIST', 'COMMENT', 'DISCNUMBER', 'TITLE', 'TRACK']);
      assert.deepEqual([items.DISCNUMBER, items.ALBUMARTIST, items.TITLE], ['2/3', 'New Band', 'New']);
      const record = await sonitag.readTags(path);
      assert.deepEqual([record.disc, record.title], [{ no: 2, of: 3 }, 'New']);
    }
  });
});

describe('clearing a WavPack file whose APE tag mutagen saved after its ID3v1 tag', () => {
  test('leaves no APE tag, and the audio as it was', needsMutagen, async (t) => {
    const original = fixture('mutagen_id3v1_ape.wv');
    const apeAt = original.indexOf('APETAGEX');
    assert.equal(original.indexOf('TAGV1 Title'), apeAt - 128, 'the ID3v1 tag stands right before the APE tag');
    const path = scratch(t).copy('mutagen_id3v1_ape.wv');
    await sonitag.clearTags(path);
    assert.deepEqual(await sonitag.readTags(path), {});
    assert.equal(mutagenDump(path).ape, null);
    const cleared = readFileSync(path);
    assert.ok(!cleared.includes('APETAGEX'));
    assert.deepEqual(cleared, original.subarray(0, apeAt), 'the stream and the ID3v1 tag before the APE tag');
    assert.deepEqual(await sonitag.clearTagsToBuffer(original), cleared);
  });
});

// The descriptions of the picture frames of an ID3v2 tag as the file holds them.
function pictureDescriptions(bytes) {
  return id3RawFrames(bytes).filter((frame) => frame.id === 'APIC').map(({ body }) => {
    assert.ok(body[0] === 0 || body[0] === 3, 'Latin-1 or UTF-8');
    const descriptionAt = body.indexOf(0, 1) + 2;
    return body.toString(body[0] === 0 ? 'latin1' : 'utf8', descriptionAt, body.indexOf(0, descriptionAt));
  });
}

describe('pictures of one description', () => {
  test('ffmpeg\'s two pictures without descriptions are written with a description each, as mutagen reads them', needsMutagen, async (t) => {
    const path = scratch(t).copy('ffmpeg_two_covers.mp3');
    assert.deepEqual(pictureDescriptions(fixture('ffmpeg_two_covers.mp3')), ['', '']);
    const before = id3Frames(mutagenDump(path)).APIC.map(({ type, desc }) => ({ type, desc }));
    await sonitag.writeTags(path, { title: 'T' });
    assert.deepEqual(pictureDescriptions(readFileSync(path)), ['', ' ']);
    assert.deepEqual(id3Frames(mutagenDump(path)).APIC.map(({ type, desc }) => ({ type, desc })), before);

    // The cover write replaces the first, which was the cover.
    await sonitag.writeCoverImageToFile(path, png);
    assert.deepEqual(id3Frames(mutagenDump(path)).APIC.map(({ type, desc }) => ({ type, desc })),
      [{ type: 3, desc: '' }, { type: 0, desc: ' ' }]);
    assert.deepEqual(await sonitag.readCoverImageFromFile(path), png);
  });
});

describe("ffmpeg's comment", () => {
  for (const name of ['ffmpeg_comment.mp3', 'ffmpeg_comment.flac']) {
    test(`${name}: a new comment is what every reader finds, and null removes it`, needsFfprobeAndMutagen, async (t) => {
      const dir = scratch(t);
      assert.equal(ffprobe(fixturePath(name)).tags.comment, 'FF comment');
      const tags = dir.copy(name);
      await sonitag.writeTags(tags, { comment: 'New comment' });
      const metadata = dir.copy(name, `metadata-${name}`);
      await sonitag.writeMetadata(metadata, { comment: 'New comment' });
      for (const path of [tags, metadata]) {
        const probed = Object.entries(ffprobe(path).tags).filter(([key]) => /^(comment|description)$/i.test(key));
        assert.deepEqual(probed.map(([, value]) => value), ['New comment']);
        assert.equal((await sonitag.readTags(path)).comment, 'New comment');
        const dump = mutagenDump(path);
        if (name.endsWith('.mp3')) {
          const frames = id3Frames(dump);
          assert.deepEqual([frames.COMM[0].text, frames['TXXX:comment'][0].text], [['New comment'], ['New comment']]);
        } else {
          const fields = dump.comments.fields.filter(([key]) => /^(comment|description)$/i.test(key));
          assert.deepEqual(fields.map(([key, value]) => `${key.toUpperCase()}=${value}`).sort(),
            ['COMMENT=New comment', 'DESCRIPTION=New comment']);
        }
      }
      await sonitag.writeMetadata(metadata, { comment: null });
      assert.equal((await sonitag.readTags(metadata)).comment, undefined);
      assert.equal(ffprobe(metadata).tags.comment, undefined);
      assert.equal((await sonitag.readMetadata(metadata)).common.comment, undefined);
    });
  }
});
