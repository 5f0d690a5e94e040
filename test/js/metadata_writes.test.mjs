// writeMetadata end to end: every common field set, changed and removed in every primary tag format,
// read back by readMetadata, by readTags within its own rules, and by mutagen, which must read
// every tag as readMetadata does; lists whose entries hold commas, free-form fields, pictures of
// several kinds, and the file's other tags.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { describe, test } from 'node:test';

import { fixture, flacAudio, mpegAudio, scratch } from './helpers/files.mjs';
import { audioMd5, ffprobe, needsFfmpegAndMutagen } from './helpers/mp4_tools.mjs';
import { mutagenCommonKeys, needsMutagen } from './helpers/mutagen.mjs';
import { sonitag } from './helpers/sonitag.mjs';
import { storedBesideMutagen } from './helpers/stored_tags.mjs';

const png = fixture('cover.png');
const jpeg = fixture('cover.jpg');

// Every common field but the year, which the date stands for (below).
const allFields = {
  title: 'Title', artists: ['Earth, Wind & Fire', 'Guest'], album: 'Album', genre: 'Funk', track: { no: 3, of: 12 },
  albumArtists: ['Band, The', 'Other'], comment: 'A comment', disc: { no: 1, of: 2 }, composers: ['C One', 'C Two'],
  lyricists: ['Lyricist'], conductor: 'Conductor', remixer: 'Remixer', lyrics: 'Line one\nLine two', bpm: 120,
  compilation: true, grouping: 'Grouping', subtitle: 'Subtitle', discSubtitle: 'Disc subtitle', date: '2004-03-14',
  originalDate: '1999-05-01', label: 'Label', catalogNumber: 'CAT-1', isrc: 'USABC0400001', copyright: '2004 Label',
  encodedBy: 'Encoder', titleSort: 'Title, The', artistSort: 'Earth Wind', albumSort: 'Album, The',
  albumArtistSort: 'Band', composerSort: 'One, C',
  replayGain: { trackGain: '-6.50 dB', trackPeak: '0.988553', albumGain: '-7.00 dB', albumPeak: '1.000000' },
  musicBrainz: { recordingId: 'rec-id', trackId: 'track-id', releaseId: 'release-id', releaseGroupId: 'group-id',
    artistIds: ['artist-1', 'artist-2'], albumArtistIds: ['album-artist-1'] },
};

// Where mutagen keeps each field (its raw keys, mutagen_common.py), per tag family; a position as
// its number and total keys, or one key of "N/M".
const rg = (tag) => ['trackGain', 'trackPeak', 'albumGain', 'albumPeak'].map((field, i) => [`replayGain.${field}`, tag[i]]);
const mb = (keys) => ['recordingId', 'trackId', 'releaseId', 'releaseGroupId', 'artistIds', 'albumArtistIds']
  .map((field, i) => [`musicBrainz.${field}`, keys[i]]);
const txxx = (name) => `TXXX:${name}`;
const itunes = (name) => `----:com.apple.iTunes:${name}`;
const rawKeys = {
  id3: Object.fromEntries([
    ['title', 'TIT2'], ['artists', 'TPE1'], ['album', 'TALB'], ['genre', 'TCON'], ['track', 'TRCK'],
    ['albumArtists', 'TPE2'], ['comment', 'COMM::XXX'], ['disc', 'TPOS'], ['composers', 'TCOM'], ['lyricists', 'TEXT'],
    ['conductor', 'TPE3'], ['remixer', 'TPE4'], ['lyrics', 'USLT::XXX'], ['bpm', 'TBPM'], ['compilation', 'TCMP'],
    ['grouping', 'TIT1'], ['subtitle', 'TIT3'], ['discSubtitle', 'TSST'], ['date', 'TDRC'], ['originalDate', 'TDOR'],
    ['label', 'TPUB'], ['catalogNumber', txxx('CATALOGNUMBER')], ['isrc', 'TSRC'], ['copyright', 'TCOP'],
    ['encodedBy', 'TENC'], ['titleSort', 'TSOT'], ['artistSort', 'TSOP'], ['albumSort', 'TSOA'],
    ['albumArtistSort', 'TSO2'], ['composerSort', 'TSOC'],
    ...rg(['REPLAYGAIN_TRACK_GAIN', 'REPLAYGAIN_TRACK_PEAK', 'REPLAYGAIN_ALBUM_GAIN', 'REPLAYGAIN_ALBUM_PEAK'].map(txxx)),
    ...mb(['UFID:http://musicbrainz.org', ...['MusicBrainz Release Track Id', 'MusicBrainz Album Id',
      'MusicBrainz Release Group Id', 'MusicBrainz Artist Id', 'MusicBrainz Album Artist Id'].map(txxx)]),
  ]),
  vorbis: Object.fromEntries([
    ['title', 'title'], ['artists', 'artist'], ['album', 'album'], ['genre', 'genre'], ['track', ['tracknumber', 'tracktotal']],
    ['albumArtists', 'albumartist'], ['comment', 'comment'], ['disc', ['discnumber', 'disctotal']], ['composers', 'composer'],
    ['lyricists', 'lyricist'], ['conductor', 'conductor'], ['remixer', 'remixer'], ['lyrics', 'lyrics'], ['bpm', 'bpm'],
    ['compilation', 'compilation'], ['grouping', 'grouping'], ['subtitle', 'subtitle'], ['discSubtitle', 'discsubtitle'],
    ['date', 'date'], ['originalDate', 'originaldate'], ['label', 'label'], ['catalogNumber', 'catalognumber'],
    ['isrc', 'isrc'], ['copyright', 'copyright'], ['encodedBy', 'encodedby'], ['titleSort', 'titlesort'],
    ['artistSort', 'artistsort'], ['albumSort', 'albumsort'], ['albumArtistSort', 'albumartistsort'],
    ['composerSort', 'composersort'],
    ...rg(['replaygain_track_gain', 'replaygain_track_peak', 'replaygain_album_gain', 'replaygain_album_peak']),
    ...mb(['musicbrainz_trackid', 'musicbrainz_releasetrackid', 'musicbrainz_albumid', 'musicbrainz_releasegroupid',
      'musicbrainz_artistid', 'musicbrainz_albumartistid']),
  ]),
  mp4: Object.fromEntries([
    ['title', '\u00a9nam'], ['artists', '\u00a9ART'], ['album', '\u00a9alb'], ['genre', '\u00a9gen'], ['track', 'trkn'],
    ['albumArtists', 'aART'], ['comment', '\u00a9cmt'], ['disc', 'disk'], ['composers', '\u00a9wrt'],
    ['lyricists', itunes('LYRICIST')], ['conductor', itunes('CONDUCTOR')], ['remixer', itunes('REMIXER')],
    ['lyrics', '\u00a9lyr'], ['bpm', 'tmpo'], ['compilation', 'cpil'], ['grouping', '\u00a9grp'],
    ['subtitle', itunes('SUBTITLE')], ['discSubtitle', itunes('DISCSUBTITLE')], ['date', '\u00a9day'],
    ['originalDate', itunes('ORIGINALDATE')], ['label', itunes('LABEL')], ['catalogNumber', itunes('CATALOGNUMBER')],
    ['isrc', itunes('ISRC')], ['copyright', 'cprt'], ['encodedBy', '\u00a9too'], ['titleSort', 'sonm'],
    ['artistSort', 'soar'], ['albumSort', 'soal'], ['albumArtistSort', 'soaa'], ['composerSort', 'soco'],
    ...rg(['REPLAYGAIN_TRACK_GAIN', 'REPLAYGAIN_TRACK_PEAK', 'REPLAYGAIN_ALBUM_GAIN', 'REPLAYGAIN_ALBUM_PEAK'].map(itunes)),
    ...mb(['MusicBrainz Track Id', 'MusicBrainz Release Track Id', 'MusicBrainz Album Id', 'MusicBrainz Release Group Id',
      'MusicBrainz Artist Id', 'MusicBrainz Album Artist Id'].map(itunes)),
  ]),
  ape: Object.fromEntries([
    ['title', 'Title'], ['artists', 'Artist'], ['album', 'Album'], ['genre', 'Genre'], ['track', 'Track'],
    ['albumArtists', 'Album Artist'], ['comment', 'Comment'], ['disc', 'Disc'], ['composers', 'Composer'],
    ['lyricists', 'Lyricist'], ['conductor', 'Conductor'], ['remixer', 'MixArtist'], ['lyrics', 'Lyrics'], ['bpm', 'BPM'],
    ['compilation', 'Compilation'], ['grouping', 'Grouping'], ['subtitle', 'Subtitle'], ['discSubtitle', 'DiscSubtitle'],
    ['date', 'Year'], ['originalDate', 'ORIGINALDATE'], ['label', 'Label'], ['catalogNumber', 'CatalogNumber'],
    ['isrc', 'ISRC'], ['copyright', 'Copyright'], ['encodedBy', 'EncodedBy'], ['titleSort', 'TITLESORT'],
    ['artistSort', 'ARTISTSORT'], ['albumSort', 'ALBUMSORT'], ['albumArtistSort', 'ALBUMARTISTSORT'],
    ['composerSort', 'COMPOSERSORT'],
    ...rg(['REPLAYGAIN_TRACK_GAIN', 'REPLAYGAIN_TRACK_PEAK', 'REPLAYGAIN_ALBUM_GAIN', 'REPLAYGAIN_ALBUM_PEAK']),
    ...mb(['MUSICBRAINZ_TRACKID', 'MUSICBRAINZ_RELEASETRACKID', 'MUSICBRAINZ_ALBUMID', 'MUSICBRAINZ_RELEASEGROUPID',
      'MUSICBRAINZ_ARTISTID', 'MUSICBRAINZ_ALBUMARTISTID']),
  ]),
  asf: Object.fromEntries([
    ['title', 'Title'], ['artists', 'Author'], ['album', 'WM/AlbumTitle'], ['genre', 'WM/Genre'], ['track', 'WM/TrackNumber'],
    ['albumArtists', 'WM/AlbumArtist'], ['comment', 'Description'], ['disc', 'WM/PartOfSet'], ['composers', 'WM/Composer'],
    ['lyricists', 'WM/Writer'], ['conductor', 'WM/Conductor'], ['remixer', 'WM/ModifiedBy'], ['lyrics', 'WM/Lyrics'],
    ['bpm', 'WM/BeatsPerMinute'], ['compilation', 'WM/IsCompilation'], ['grouping', 'WM/ContentGroupDescription'],
    ['subtitle', 'WM/SubTitle'], ['discSubtitle', 'WM/SetSubTitle'], ['date', 'WM/Year'],
    ['originalDate', 'WM/OriginalReleaseTime'], ['label', 'WM/Publisher'], ['catalogNumber', 'WM/CatalogNo'],
    ['isrc', 'WM/ISRC'], ['copyright', 'Copyright'], ['encodedBy', 'WM/EncodedBy'], ['titleSort', 'WM/TitleSortOrder'],
    ['artistSort', 'WM/ArtistSortOrder'], ['albumSort', 'WM/AlbumSortOrder'], ['albumArtistSort', 'WM/AlbumArtistSortOrder'],
    ['composerSort', 'WM/ComposerSortOrder'],
    ...rg(['replaygain_track_gain', 'replaygain_track_peak', 'replaygain_album_gain', 'replaygain_album_peak']),
    ...mb(['MusicBrainz/Track Id', 'MusicBrainz/Release Track Id', 'MusicBrainz/Album Id', 'MusicBrainz/Release Group Id',
      'MusicBrainz/Artist Id', 'MusicBrainz/Album Artist Id']),
  ]),
};
const customKey = { id3: txxx, vorbis: (name) => name.toLowerCase(), mp4: itunes, ape: (name) => name, asf: (name) => name };

// The formats of the table: a file of each, the tag family mutagen reads its primary tag as, and
// what the format keeps of the fields otherwise than they were written.
const formats = [
  { name: 'MP3, ID3v2.4', file: 'plain.mp3', family: 'id3', stored: 'ID3v2.4' },
  { name: 'MP3, ID3v2.3', file: 'plain.mp3', family: 'id3', stored: 'ID3v2.3', options: { id3v2Version: 3 },
    // Version 2.3 keeps the year of the original date.
    keeps: { originalDate: '1999' } },
  { name: 'FLAC', file: 'ffmpeg.flac', family: 'vorbis' },
  { name: 'Ogg Vorbis', file: 'vorbis_oggenc.ogg', family: 'vorbis' },
  { name: 'Opus', file: 'opus_plain.opus', family: 'vorbis' },
  { name: 'M4A', file: 'm4a_faststart.m4a', family: 'mp4' },
  { name: 'WAV', file: 'plain.wav', family: 'id3', stored: 'ID3v2.4' },
  // The sizes of an RF64 file are in its ds64 chunk, which every save keeps right.
  { name: 'WAV, RF64', file: 'codings/rf64.wav', family: 'id3', stored: 'ID3v2.4', ds64DataSize: 8000 },
  { name: 'AIFF', file: 'plain.aiff', family: 'id3', stored: 'ID3v2.4' },
  { name: 'WavPack', file: 'plain.wv', family: 'ape' },
  { name: 'Musepack', file: 'plain.mpc', family: 'ape' },
  { name: "Monkey's Audio", file: 'properties/built.ape', family: 'ape' },
  { name: 'True Audio', file: 'plain.tta', family: 'id3', stored: 'ID3v2.4' },
  { name: 'ASF', file: 'plain.wma', family: 'asf' },
];

// What readMetadata gives back for a field written: the value, or what the format keeps of it.
const readBack = (format, field, value) => format.keeps?.[field] ?? value;

// mutagen's texts for a field's value, in a family.
function mutagenTexts(family, field, value) {
  if (field.startsWith('musicBrainz.recordingId') && family === 'id3') {
    return [`UFID(owner='http://musicbrainz.org', data=b'${value}')`];
  }
  if (field === 'track' || field === 'disc') {
    if (family === 'mp4') return [`(${value.no}, ${value.of})`];
    return [`${value.no}/${value.of}`];
  }
  if (Array.isArray(value)) return value;
  if (typeof value === 'boolean') return [value ? '1' : '0'];
  return [String(value)];
}

const fieldOf = (record, field) => field.split('.').reduce((value, part) => value?.[part], record);
const leaves = (changes) => Object.entries(changes).flatMap(([field, value]) =>
  field === 'replayGain' || field === 'musicBrainz'
    ? Object.entries(value).map(([leaf, v]) => [`${field}.${leaf}`, v]) : [[field, value]]);

// The file mutagen reads the tags of. mutagen reads no RF64 file: for one, its ds64 sizes are
// checked, and mutagen reads its RIFF twin, the same chunks under a RIFF header with the sizes in
// their 32-bit fields.
function mutagenPath(format, path) {
  if (!format.ds64DataSize) return path;
  const bytes = readFileSync(path);
  assert.equal(bytes.readUInt32LE(4), 0xFFFFFFFF, 'the RIFF size is in ds64');
  assert.equal(Number(bytes.readBigUInt64LE(20)), bytes.length - 8, 'the ds64 RIFF size');
  assert.equal(Number(bytes.readBigUInt64LE(28)), format.ds64DataSize, 'the ds64 data size');
  const twin = Buffer.from(bytes);
  twin.write('RIFF', 0, 'latin1');
  twin.writeUInt32LE(bytes.length - 8, 4);
  for (let at = 12; at + 8 <= twin.length;) {
    const size = twin.toString('latin1', at, at + 4) === 'data' ? format.ds64DataSize : twin.readUInt32LE(at + 4);
    twin.writeUInt32LE(size, at + 4);
    at += 8 + size + (size % 2);
  }
  const twinPath = `${path}.riff.wav`;
  writeFileSync(twinPath, twin);
  return twinPath;
}

// Checks that mutagen reads each field of `fields` from the file as `format` keeps it, and no
// value for each field of `absent`.
function assertMutagenReads(format, path, fields, absent = []) {
  const { raw } = mutagenCommonKeys(path);
  const keys = rawKeys[format.family];
  for (const [field, value] of fields) {
    const key = keys[field];
    if (Array.isArray(key)) {
      assert.deepEqual([raw[key[0]], raw[key[1]]], [[String(value.no)], [String(value.of)]], `mutagen ${field}`);
    } else {
      assert.deepEqual(raw[key], mutagenTexts(format.family, field, readBack(format, field, value)), `mutagen ${field} (${key})`);
    }
  }
  for (const field of absent) {
    for (const key of [keys[field]].flat()) assert.equal(raw[key], undefined, `mutagen ${field} (${key}) removed`);
  }
}

// The tags ffprobe reads, of the file and of its streams (where Ogg keeps them), by lower-case key.
function ffprobeTags(path) {
  const run = spawnSync('ffprobe', ['-v', 'error', '-show_entries', 'format_tags:stream_tags', '-of', 'json', path], { encoding: 'utf8' });
  const info = JSON.parse(run.stdout);
  const all = [info.format?.tags ?? {}, ...(info.streams ?? []).map((stream) => stream.tags ?? {})];
  return Object.fromEntries(all.flatMap((tags) => Object.entries(tags)).map(([key, value]) => [key.toLowerCase(), value]));
}

// Checks that mutagen reads every tag of the file as readMetadata does.
function assertStoredAsMutagenReads(record, path) {
  const { ours, theirs } = storedBesideMutagen(record, path);
  for (const [family, tag] of Object.entries(ours)) {
    assert.deepEqual(tag.items, theirs[family].items, `${family} items`);
    assert.deepEqual(tag.pictures, theirs[family].pictures, `${family} pictures`);
  }
}

// The audio of a file: what every write must leave as it was.
function audioOf(path) {
  const bytes = readFileSync(path);
  if (path.endsWith('.mp3')) return mpegAudio(bytes);
  if (path.endsWith('.flac')) return flacAudio(bytes);
  // The built Monkey's Audio file does not decode: its bytes before the APE tag at its end.
  if (path.endsWith('.ape')) {
    const tag = bytes.indexOf('APETAGEX');
    return tag < 0 ? bytes : bytes.subarray(0, tag);
  }
  // Elsewhere the samples ffmpeg decodes, which a change of the stream's bytes would change.
  return Buffer.from(audioMd5(path));
}

test('the table covers every common field the library exports', () => {
  const covered = leaves(allFields).map(([field]) => field);
  // The year stands for the date; the image and the pictures have tests of their own.
  assert.deepEqual(sonitag.fields.map((field) => field.name).filter((name) => !['year', 'image'].includes(name)), covered);
  for (const keys of Object.values(rawKeys)) assert.deepEqual(Object.keys(keys), covered);
});

describe('every common field in every format, as readMetadata, readTags, mutagen and ffprobe read it', needsFfmpegAndMutagen, () => {
  for (const format of formats) {
    test(format.name, async (t) => {
      const path = scratch(t).copy(format.file, format.file.replace(/^.*\//, ''));
      const audio = audioOf(path);
      await sonitag.writeMetadata(path, allFields, format.options);
      let record = await sonitag.readMetadata(path);
      const primary = record.tags.find((tag) => tag.primary);
      if (format.stored) assert.equal(primary.format, format.stored);
      for (const [field, value] of leaves(allFields)) {
        assert.deepEqual(fieldOf(record.common, field), readBack(format, field, value), field);
      }
      // The year comes from the date.
      assert.equal(record.common.year, 2004);
      assertMutagenReads(format, mutagenPath(format, path), leaves(allFields));
      const probed = ffprobeTags(path);
      assert.deepEqual([probed.title, probed.album, probed.genre], ['Title', 'Album', 'Funk'], 'ffprobe');
      assertStoredAsMutagenReads(record, mutagenPath(format, path));
      assert.ok(audioOf(path).equals(audio), 'the audio is as it was');

      // readTags, within its rules: the artists are whole values, the album artists split at commas.
      const tags = await sonitag.readTags(path);
      assert.deepEqual(tags.artists, allFields.artists);
      assert.deepEqual(tags.albumArtists, ['Band', 'The', 'Other']);
      assert.deepEqual([tags.title, tags.track, tags.disc, tags.year], ['Title', { no: 3, of: 12 }, { no: 1, of: 2 }, 2004]);

      // Changed: the new values; the others stay.
      const changed = { title: 'New title', composers: ['Only'], bpm: 98, compilation: false, musicBrainz: { artistIds: ['a'] } };
      await sonitag.writeMetadata(path, changed, format.options);
      record = await sonitag.readMetadata(path);
      const now = new Map([...leaves(allFields), ...leaves(changed)]);
      for (const [field, value] of now) assert.deepEqual(fieldOf(record.common, field), readBack(format, field, value), field);
      assertMutagenReads(format, mutagenPath(format, path), leaves(changed));

      // Removed one by one, with the rest kept; a position's total alone.
      const removed = { composers: null, lyrics: null, replayGain: { trackPeak: null }, track: { of: null }, grouping: null };
      await sonitag.writeMetadata(path, removed, format.options);
      record = await sonitag.readMetadata(path);
      const gone = ['composers', 'lyrics', 'replayGain.trackPeak', 'grouping'];
      for (const [field, value] of now) {
        if (gone.includes(field)) assert.equal(fieldOf(record.common, field), undefined, `${field} removed`);
        else if (field === 'track') assert.deepEqual(record.common.track, { no: 3 });
        else assert.deepEqual(fieldOf(record.common, field), readBack(format, field, value), `${field} kept`);
      }
      assertMutagenReads(format, mutagenPath(format, path), [], gone);
      assertStoredAsMutagenReads(record, mutagenPath(format, path));
      assert.ok(audioOf(path).equals(audio), 'the audio is as it was');
    });
  }
});

describe('free-form fields and pictures', needsMutagen, () => {
  for (const format of formats) {
    test(format.name, async (t) => {
      const path = scratch(t).copy(format.file, format.file.replace(/^.*\//, ''));
      const pictures = [
        { kind: 3, data: png, description: 'front' },
        { kind: 4, data: jpeg, description: 'back' },
        { kind: 8, data: png, mimeType: 'image/png' },
        // One of the same kind and description as the first replaces it where the format keeps one.
        { kind: 3, data: jpeg, description: 'front' },
      ];
      const custom = { MOOD: 'Happy, mostly', STYLES: ['Funk', 'Soul'] };
      await sonitag.writeMetadata(path, { custom, pictures, title: 'T' }, format.options);
      let record = await sonitag.readMetadata(path);
      const { raw } = mutagenCommonKeys(mutagenPath(format, path));
      assert.deepEqual(raw[customKey[format.family]('MOOD')], ['Happy, mostly']);
      assert.deepEqual(raw[customKey[format.family]('STYLES')], ['Funk', 'Soul']);
      assertStoredAsMutagenReads(record, mutagenPath(format, path));

      // ID3v2 keeps one picture of a kind and description, APE one of a kind, as cover art items;
      // Vorbis comments and ASF keep both front covers, MP4 no kinds.
      const primary = record.tags.find((tag) => tag.primary);
      const kinds = primary.pictures.map((p) => [p.kind, p.description, p.data.length]);
      if (format.family === 'id3') {
        assert.deepEqual(kinds, [[3, 'front', jpeg.length], [4, 'back', jpeg.length], [8, '', png.length]]);
        assert.ok(record.common.image.data.equals(jpeg));
      } else if (format.family === 'vorbis' || format.family === 'asf') {
        assert.deepEqual(kinds, [[3, 'front', png.length], [4, 'back', jpeg.length], [8, '', png.length], [3, 'front', jpeg.length]]);
        assert.ok(record.common.image.data.equals(png));
      } else if (format.family === 'mp4') {
        assert.deepEqual(primary.pictures.map((p) => p.data.length), [png.length, jpeg.length, png.length, jpeg.length]);
      } else {
        assert.ok(record.common.image.data.equals(jpeg));
        // The cover art items are the stored pictures.
        assert.deepEqual(kinds.map(([kind, , size]) => [kind, size]).sort((a, b) => a[0] - b[0]),
          [[3, jpeg.length], [4, jpeg.length], [8, png.length]]);
        assert.ok(!primary.items.some((item) => item.key.startsWith('Cover Art')));
      }

      // Removed: the free-form field and the pictures, the title kept.
      await sonitag.writeMetadata(path, { custom: { MOOD: null }, pictures: null }, format.options);
      record = await sonitag.readMetadata(path);
      const after = mutagenCommonKeys(mutagenPath(format, path)).raw;
      assert.equal(after[customKey[format.family]('MOOD')], undefined);
      assert.deepEqual(after[customKey[format.family]('STYLES')], ['Funk', 'Soul']);
      assert.equal(record.common.image, undefined);
      assert.equal(record.common.title, 'T');
      const left = record.tags.find((tag) => tag.primary);
      assert.deepEqual(left.pictures, []);
      assert.deepEqual(left.items.filter((item) => item.key.startsWith('Cover Art')), []);
      assertStoredAsMutagenReads(record, mutagenPath(format, path));
    });
  }
});

test('image replaces the front cover alone, and null removes it', async () => {
  const file = fixture('mutagen_v24.mp3');
  const before = (await sonitag.readMetadataFromBuffer(file)).tags.find((tag) => tag.primary).pictures;
  const written = await sonitag.writeMetadataToBuffer(file, { image: { data: jpeg } });
  const pictures = (await sonitag.readMetadataFromBuffer(written)).tags.find((tag) => tag.primary).pictures;
  assert.deepEqual(pictures.map((p) => p.kind), [3, ...before.filter((p) => p.kind !== 3).map((p) => p.kind)]);
  const removed = await sonitag.writeMetadataToBuffer(written, { image: null });
  const left = (await sonitag.readMetadataFromBuffer(removed)).tags.find((tag) => tag.primary).pictures;
  assert.deepEqual(left.map((p) => p.kind), before.filter((p) => p.kind !== 3).map((p) => p.kind));
  assert.equal(await sonitag.readCoverImageFromBuffer(removed), null);
});

test('the year is written as writeTags writes it, and removed with the date', async () => {
  const written = await sonitag.writeMetadataToBuffer(fixture('ffmpeg.flac'), { year: 1987 });
  const { common } = await sonitag.readMetadataFromBuffer(written);
  assert.deepEqual([common.year, common.date], [1987, '1987']);
  const removed = await sonitag.readMetadataFromBuffer(await sonitag.writeMetadataToBuffer(written, { year: null }));
  assert.deepEqual([removed.common.year, removed.common.date], [undefined, undefined]);
});

describe('the other tags of a file', needsFfmpegAndMutagen, () => {
  const stored = async (path, format) => (await sonitag.readMetadata(path)).tags.find((tag) => tag.format === format);
  const text = (tag, key) => tag?.items.find((item) => item.key === key)?.text;

  test('are updated by default, kept or removed as asked', async (t) => {
    const dir = scratch(t);
    for (const [otherTags, title] of [[undefined, 'New'], ['update', 'New'], ['keep', 'Lame Title'], ['remove', undefined]]) {
      const path = dir.copy('lame_v2_v1.mp3', `${otherTags}.mp3`);
      const before = await stored(path, 'ID3v1');
      assert.equal(text(before, 'title'), 'Lame Title');
      await sonitag.writeMetadata(path, { title: 'New', composers: ['Nobody'] }, otherTags ? { otherTags } : undefined);
      assert.equal(text(await stored(path, 'ID3v1'), 'title'), title, String(otherTags));
      assert.equal((await sonitag.readMetadata(path)).common.title, 'New');
    }
    // RIFF INFO as ffprobe reads it.
    const wav = dir.copy('ffmpeg_info.wav');
    await sonitag.writeMetadata(wav, { title: 'New title', copyright: 'Mine' });
    assert.equal(text(await stored(wav, 'RIFF INFO'), 'INAM'), 'New title');
    assert.deepEqual([ffprobe(wav).tags.title, ffprobe(wav).tags.copyright], ['New title', 'Mine']);
    await sonitag.writeMetadata(wav, { copyright: null }, { otherTags: 'remove' });
    assert.equal(await stored(wav, 'RIFF INFO'), undefined);
  });
});

describe('the version of an ID3v2 tag', () => {
  const versionOf = async (bytes) => (await sonitag.readMetadataFromBuffer(bytes)).tags.find((tag) => tag.primary).format;
  for (const [file, options, version] of [
    ['mutagen_v23.mp3', undefined, 'ID3v2.3'], ['mutagen_v24.mp3', undefined, 'ID3v2.4'], ['plain.mp3', undefined, 'ID3v2.4'],
    ['mutagen_v24.mp3', { id3v2Version: 3 }, 'ID3v2.3'], ['mutagen_v23.mp3', { id3v2Version: 4 }, 'ID3v2.4'],
    ['mutagen_id3_before_data.wav', { id3v2Version: 3 }, 'ID3v2.3'],
  ]) {
    test(`${file} ${JSON.stringify(options ?? {})} is written as ${version}`, async () => {
      const written = await sonitag.writeMetadataToBuffer(fixture(file), { title: 'T' }, options);
      assert.equal(await versionOf(written), version);
      assert.equal((await sonitag.readTagsFromBuffer(written)).title, 'T');
    });
  }
});

// Files of other taggers keep, byte for byte, every item and picture a write does not name.
describe('every item the changes do not name is kept', needsMutagen, () => {
  for (const file of ['mutagen_itunes.mp3', 'kid3_artist.mp3', 'ffmpeg_v23.mp3', 'flac_metaflac.flac', 'kid3_pairs.flac',
    'opus_opusenc.opus', 'common.m4a', 'alac_mutagen.m4a', 'kid3_cover.wv', 'common_v24.mp3', 'mutagen.tta', 'ffmpeg.tta']) {
    test(file, async (t) => {
      const path = scratch(t).copy(file);
      const before = (await sonitag.readMetadata(path)).tags;
      await sonitag.writeMetadata(path, { grouping: 'Written' });
      const after = await sonitag.readMetadata(path);
      assert.equal(after.common.grouping, 'Written');
      const grouping = ['TIT1', 'GRP1', 'GROUPING', '\u00a9grp', 'Grouping'];
      for (const tag of before) {
        const now = after.tags.find((other) => other.format === tag.format);
        const kept = (items) => items.filter((item) => !grouping.includes(item.key));
        assert.deepEqual(kept(now.items), kept(tag.items), `${tag.format} items`);
        assert.deepEqual(now.pictures, tag.pictures, `${tag.format} pictures`);
      }
      assertStoredAsMutagenReads(after, path);
    });
  }
});

describe('changes and options that are not what they should be are thrown at the call', () => {
  const stringError = (description) => `Failed to convert JavaScript value into a string: ${description}`;
  const rows = [
    { changes: 42, code: 'ObjectExpected', message: 'Failed to convert JavaScript value into a plain object: Number 42  on MetadataChanges' },
    { changes: null, code: 'ObjectExpected', message: 'Failed to convert JavaScript value into a plain object: Null on MetadataChanges' },
    { changes: ['title'], code: 'ObjectExpected', message: 'Failed to convert JavaScript value into a plain object: Object ["title"] on MetadataChanges' },
    { changes: new Map(), code: 'ObjectExpected', message: 'Failed to convert JavaScript value into a plain object: Object {} on MetadataChanges' },
    { changes: { titel: 'T' }, code: 'InvalidArg', message: 'Unknown field `titel` on MetadataChanges' },
    { changes: { title: 1 }, code: 'StringExpected', message: stringError('Number 1  on MetadataChanges.title') },
    { changes: { composers: 'One' }, code: 'InvalidArg', message: 'Given napi value is not an array on MetadataChanges.composers' },
    { changes: { bpm: -1 }, code: 'NumberExpected', message: 'Failed to convert JavaScript value into an unsigned 32-bit integer: Number -1 on MetadataChanges.bpm' },
    { changes: { compilation: 1 }, code: 'BooleanExpected', message: 'Failed to convert JavaScript value into a boolean: Number 1  on MetadataChanges.compilation' },
    { changes: { track: { nr: 1 } }, code: 'InvalidArg', message: 'Unknown field `nr` on ApiPosition on MetadataChanges.track' },
    { changes: { track: { no: '1' } }, code: 'NumberExpected', message: 'Failed to convert JavaScript value into an unsigned 32-bit integer: String on ApiPosition.no on MetadataChanges.track' },
    { changes: { replayGain: { trackGain: 6 } }, code: 'StringExpected', message: stringError('Number 6  on ReplayGain.trackGain on MetadataChanges.replayGain') },
    { changes: { image: {} }, code: 'InvalidArg', message: 'Missing field `data` on MetadataChanges.image' },
    { changes: { pictures: [{ data: png }] }, code: 'InvalidArg', message: 'Missing field `kind` on MetadataChanges.pictures' },
    { changes: { pictures: [{ kind: 256, data: png }] }, code: 'NumberExpected', message: 'Failed to convert JavaScript value into an unsigned 8-bit integer: Number 256 on ApiPicture.kind on MetadataChanges.pictures' },
    { changes: { custom: { 'A=B': 'x' } }, code: 'InvalidArg', message: 'Invalid custom field name `A=B`: 1 to 255 characters of printable ASCII but "=" on MetadataChanges.custom' },
    { changes: { custom: { MOOD: 5 } }, code: 'InvalidArg', message: 'Given napi value is not an array on MOOD on MetadataChanges.custom' },
    { changes: {}, options: { padding: 'none' }, code: 'InvalidArg', message: 'padding is one of "reuse", "exact", not "none" on WriteOptions.padding' },
    { changes: {}, options: { id3v2Version: 2 }, code: 'InvalidArg', message: 'id3v2Version is 3 or 4, not 2 on WriteOptions.id3v2Version' },
    { changes: {}, options: { otherTags: 'drop' }, code: 'InvalidArg', message: 'otherTags is one of "update", "keep", "remove", not "drop" on WriteOptions.otherTags' },
    { changes: {}, options: { pad: 'exact' }, code: 'InvalidArg', message: 'Unknown field `pad` on WriteOptions' },
    { changes: {}, options: null, code: 'ObjectExpected', message: 'Failed to convert JavaScript value into a plain object: Null on WriteOptions' },
  ];
  for (const row of rows) {
    test(`${JSON.stringify(row.changes)} ${row.options === undefined ? '' : JSON.stringify(row.options)}`, () => {
      for (const call of [() => sonitag.writeMetadata('song.mp3', row.changes, row.options),
        () => sonitag.writeMetadataToBuffer(fixture('plain.mp3'), row.changes, row.options)]) {
        assert.throws(call, (error) => {
          assert.equal(error.code, row.code);
          assert.equal(error.message, row.message);
          return true;
        });
      }
    });
  }

  test('a plain object without a prototype, and undefined fields, are taken', async () => {
    const changes = Object.assign(Object.create(null), { title: 'T', album: undefined });
    const written = await sonitag.writeMetadataToBuffer(fixture('plain.mp3'), changes, undefined);
    assert.equal((await sonitag.readTagsFromBuffer(written)).title, 'T');
  });

  test('failures of the operation reject with the messages of writeTags', async (t) => {
    const missing = scratch(t).path('missing.mp3');
    await assert.rejects(sonitag.writeMetadata(missing, {}), { code: 'GenericFailure', message: /^Failed to open file: No such file/ });
    await assert.rejects(sonitag.writeMetadataToBuffer(Buffer.from('not audio'), {}), { code: 'GenericFailure', message: 'Failed to read audio file' });
    await assert.rejects(sonitag.writeMetadataToBuffer(fixture('m4a_faststart.m4a'), { pictures: [{ kind: 3, data: Buffer.from('no image'), mimeType: 'image/webp' }] }),
      { code: 'GenericFailure', message: 'Failed to write audio to buffer: Mp4: Attempted to write an unsupported picture format' });
  });
});
