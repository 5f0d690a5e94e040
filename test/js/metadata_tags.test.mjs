// readMetadata's tags and common fields against outside readers: every tag, item and picture of
// the fixtures against mutagen's view of them (ffprobe's for RIFF INFO and AIFF text chunks, which
// mutagen does not read), and the common fields against mutagen's easy keys.
import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import { describe, test } from 'node:test';

import { fixturePath, fixturesDir } from './helpers/files.mjs';
import { ffprobe, needsFfmpegAndMutagen } from './helpers/mp4_tools.mjs';
import { mutagenCommonKeys, mutagenStoredTags, needsMutagen } from './helpers/mutagen.mjs';
import { sonitag } from './helpers/sonitag.mjs';
import { familyOf, storedBesideMutagen, unreadByMutagen } from './helpers/stored_tags.mjs';

// The fixtures damaged on purpose read otherwise than mutagen where mutagen keeps what does not
// decode (a frame cut by the end of its tag, a cut picture) or misses a tag's second block;
// damaged_files.test.mjs holds them to mutagen's title and artist.
const audioFixtures = readdirSync(fixturesDir).filter((name) =>
  /\.(aac|aifc|aiff|flac|m4a|mp3|mp4|mpc|ogg|opus|spx|tta|wav|wma|wv)$/.test(name) && !name.startsWith('damaged_'));

const primaryFamily = {
  MP3: 'ID3v2', AAC: 'ID3v2', WAV: 'ID3v2', AIFF: 'ID3v2', FLAC: 'Vorbis comments', 'Ogg Vorbis': 'Vorbis comments',
  Opus: 'Vorbis comments', Speex: 'Vorbis comments', MP4: 'MP4 item list', WavPack: 'APE', Musepack: 'APE',
  "Monkey's Audio": 'APE', 'True Audio': 'ID3v2', ASF: 'ASF',
};

describe('every tag of every fixture, as mutagen reads it', needsMutagen, () => {
  for (const name of audioFixtures) {
    test(name, async () => {
      const record = await sonitag.readMetadata(fixturePath(name));
      const { ours, theirs } = storedBesideMutagen(record, fixturePath(name));
      for (const tag of record.tags) {
        assert.equal(tag.primary, familyOf(tag.format) === primaryFamily[record.container], `${tag.format} primary`);
      }
      assert.deepEqual(Object.keys(ours).sort(), Object.keys(theirs).sort());
      // A cover is read into memory once: the common image and its stored picture share one Buffer.
      const image = record.common.image?.data;
      if (image) assert.ok(record.tags.some((tag) => tag.pictures.some((p) => p.data === image)), 'image shared');
      for (const [family, tag] of Object.entries(ours)) {
        // mutagen tells the version of ID3v2 tags only.
        if (family === 'ID3v2') assert.equal(tag.format, theirs[family].format);
        assert.deepEqual(tag.items, theirs[family].items, `${family} items`);
        assert.deepEqual(tag.pictures, theirs[family].pictures, `${family} pictures`);
      }
    });
  }
});

// The names ffmpeg gives the RIFF INFO items and AIFF text chunks it reads.
const ffmpegNames = {
  IART: 'artist', ICMT: 'comment', ICOP: 'copyright', ICRD: 'date', IGNR: 'genre', INAM: 'title', IPRD: 'album',
  IPRT: 'track', ISFT: 'encoder', NAME: 'title', AUTH: 'author', '(c) ': 'copyright', ANNO: 'comment',
};

test('RIFF INFO items and AIFF text chunks, as ffprobe reads them', needsFfmpegAndMutagen, async () => {
  for (const name of ['ffmpeg_info.wav', 'ffmpeg_text.aiff', 'ffmpeg_text.aifc']) {
    const record = await sonitag.readMetadata(fixturePath(name));
    const tag = record.tags.find((t) => unreadByMutagen.includes(t.format));
    assert.equal(tag.format, name.endsWith('.wav') ? 'RIFF INFO' : 'AIFF text');
    assert.equal(tag.primary, false);
    assert.ok(tag.items.length >= 4, name);
    const { tags } = ffprobe(fixturePath(name));
    for (const item of tag.items) assert.equal(item.text, tags[ffmpegNames[item.key]], `${name} ${item.key}`);
  }
});

test('the tags of a format that is not the primary one fill the common fields that readTags leaves out', needsFfmpegAndMutagen, async () => {
  const mp3 = fixturePath('id3v1_only.mp3');
  const v1 = Object.fromEntries(mutagenStoredTags(mp3).ID3v1.items.map((item) => [item.key, item.text]));
  assert.deepEqual(await sonitag.readTags(mp3), {});
  const fromV1 = (await sonitag.readMetadata(mp3)).common;
  assert.deepEqual([fromV1.title, fromV1.artists, fromV1.track, fromV1.genre], [v1.title, [v1.artist], { no: Number(v1.track) }, v1.genre]);

  const wav = fixturePath('ffmpeg_info.wav');
  const info = ffprobe(wav).tags;
  assert.deepEqual(await sonitag.readTags(wav), {});
  const fromInfo = (await sonitag.readMetadata(wav)).common;
  assert.deepEqual([fromInfo.title, fromInfo.album, fromInfo.year, fromInfo.copyright, fromInfo.date],
    [info.title, info.album, Number(info.date), info.copyright, info.date]);
});

// Where mutagen keeps each common field, per tag family: an easy key, or the raw key of the
// fields its easy interface lacks.
const vorbisKeys = {
  composers: 'easy:composer', lyricists: 'easy:lyricist', conductor: 'easy:conductor', remixer: 'easy:remixer',
  lyrics: 'easy:lyrics', bpm: 'easy:bpm', compilation: 'easy:compilation', grouping: 'easy:grouping',
  subtitle: 'easy:subtitle', discSubtitle: 'easy:discsubtitle', date: 'easy:date', originalDate: 'easy:originaldate',
  label: 'easy:label', catalogNumber: 'easy:catalognumber', isrc: 'easy:isrc', copyright: 'easy:copyright',
  encodedBy: 'easy:encodedby', titleSort: 'easy:titlesort', artistSort: 'easy:artistsort', albumSort: 'easy:albumsort',
  albumArtistSort: 'easy:albumartistsort', composerSort: 'easy:composersort',
  'replayGain.trackGain': 'easy:replaygain_track_gain', 'replayGain.trackPeak': 'easy:replaygain_track_peak',
  'replayGain.albumGain': 'easy:replaygain_album_gain', 'replayGain.albumPeak': 'easy:replaygain_album_peak',
  'musicBrainz.recordingId': 'easy:musicbrainz_trackid', 'musicBrainz.trackId': 'easy:musicbrainz_releasetrackid',
  'musicBrainz.releaseId': 'easy:musicbrainz_albumid', 'musicBrainz.releaseGroupId': 'easy:musicbrainz_releasegroupid',
  'musicBrainz.artistIds': 'easy:musicbrainz_artistid', 'musicBrainz.albumArtistIds': 'easy:musicbrainz_albumartistid',
};
const id3Keys = {
  ...vorbisKeys, remixer: 'easy:arranger', lyrics: 'raw:USLT::eng', subtitle: 'easy:version', label: 'easy:organization',
  'replayGain.trackGain': 'raw:TXXX:REPLAYGAIN_TRACK_GAIN', 'replayGain.trackPeak': 'raw:TXXX:REPLAYGAIN_TRACK_PEAK',
  'replayGain.albumGain': 'raw:TXXX:REPLAYGAIN_ALBUM_GAIN', 'replayGain.albumPeak': 'raw:TXXX:REPLAYGAIN_ALBUM_PEAK',
};
const itunes = (name) => `raw:----:com.apple.iTunes:${name}`;
const mp4Keys = {
  ...vorbisKeys, composers: 'raw:\u00a9wrt', lyricists: itunes('LYRICIST'), conductor: itunes('CONDUCTOR'),
  remixer: itunes('REMIXER'), lyrics: 'raw:\u00a9lyr', compilation: 'raw:cpil', subtitle: itunes('SUBTITLE'),
  discSubtitle: itunes('DISCSUBTITLE'), originalDate: itunes('ORIGINALDATE'), label: itunes('LABEL'),
  catalogNumber: itunes('CATALOGNUMBER'), isrc: itunes('ISRC'), encodedBy: 'raw:\u00a9too',
  'replayGain.trackGain': itunes('replaygain_track_gain'), 'replayGain.trackPeak': itunes('replaygain_track_peak'),
  'replayGain.albumGain': itunes('replaygain_album_gain'), 'replayGain.albumPeak': itunes('replaygain_album_peak'),
  'musicBrainz.trackId': itunes('MusicBrainz Release Track Id'),
  'musicBrainz.releaseGroupId': itunes('MusicBrainz Release Group Id'),
};
const apeKeys = {
  composers: 'easy:Composer', lyricists: 'easy:Lyricist', conductor: 'easy:Conductor', remixer: 'easy:MixArtist',
  lyrics: 'easy:Lyrics', bpm: 'easy:BPM', compilation: 'easy:Compilation', grouping: 'easy:Grouping',
  subtitle: 'easy:Subtitle', discSubtitle: 'easy:DiscSubtitle', date: 'easy:Year', originalDate: 'easy:ORIGINALDATE',
  label: 'easy:Label', catalogNumber: 'easy:CatalogNumber', isrc: 'easy:ISRC', copyright: 'easy:Copyright',
  encodedBy: 'easy:EncodedBy',
  // APE taggers write the Vorbis names of the sort names, ReplayGain and MusicBrainz ids.
  ...Object.fromEntries(Object.entries(vorbisKeys).filter(([field]) => /Sort$|\./.test(field))
    .map(([field, where]) => [field, `easy:${where.slice(5).toUpperCase()}`])),
};
const keysOfFixture = {
  'common_v24.mp3': id3Keys, 'common_v23.mp3': id3Keys, 'common.flac': vorbisKeys, 'common.m4a': mp4Keys,
  'common.wv': apeKeys,
};
// The fields a fixture's tag has no frame for: ID3v2.3 lacks the disc subtitle and three sort names.
const untagged = { 'common_v23.mp3': ['discSubtitle', 'titleSort', 'artistSort', 'albumSort'] };
const listFields = ['composers', 'lyricists', 'musicBrainz.artistIds', 'musicBrainz.albumArtistIds'];

// mutagen's texts as the field's value: a list, a number, a flag or the first text.
function expected(field, texts) {
  if (!texts) return undefined;
  // Picard joins several MusicBrainz ids with "/" in ID3v2.3, where mutagen reads one text.
  if (listFields.includes(field)) return field.startsWith('musicBrainz.') ? texts.flatMap((text) => text.split('/')) : texts;
  if (field === 'bpm') return Number(texts[0]);
  if (field === 'compilation') return texts[0] === '1';
  return texts[0];
}

describe('the common fields, as mutagen reads them', needsMutagen, () => {
  for (const [name, keys] of Object.entries(keysOfFixture)) {
    test(name, async () => {
      const { common } = await sonitag.readMetadata(fixturePath(name));
      const theirs = mutagenCommonKeys(fixturePath(name));
      for (const [field, where] of Object.entries(keys)) {
        const [view, key] = [where.slice(0, where.indexOf(':')), where.slice(where.indexOf(':') + 1)];
        const ours = field.split('.').reduce((value, part) => value?.[part], common);
        const want = expected(field, theirs[view][key]);
        assert.equal(want === undefined, (untagged[name] ?? []).includes(field), `${name} is tagged with ${field}`);
        assert.deepEqual(ours, want, `${field} (${where})`);
      }
    });
  }
});
