// ASF (WMA) files end to end: reading the fixtures, writing and clearing them, their covers and
// writeMetadata, and what mutagen and ffmpeg make of what we wrote. Every save keeps what follows
// the header (the Data Object's packets, the indexes) byte for byte, and the File Properties'
// file size right.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { describe, test } from 'node:test';

import { fixture, fixturePath, scratch, sha1 } from './helpers/files.mjs';
import { audioMd5, ffprobe, needsFfmpegAndMutagen } from './helpers/mp4_tools.mjs';
import { mutagenAvailable, needsMutagen } from './helpers/mutagen.mjs';
import { fullRecord, testReadingFixtures } from './helpers/records.mjs';
import sonitag from './helpers/sonitag.mjs';

const png = fixture('cover.png');
const jpg = fixture('cover.jpg');
const plainMd5 = needsFfmpegAndMutagen.skip ? null : audioMd5(fixturePath('plain.wma'));

// mutagen's attributes of a file: each name with its values, texts and numbers as they are, byte
// arrays and GUIDs by size and SHA-1, WM/Picture values parsed.
const mutagenScript = `
import hashlib, json, struct, sys
from mutagen.asf import ASF
def value(name, v):
    if name == 'WM/Picture':
        b = v.value
        kind, size = struct.unpack_from('<bI', b)
        texts, at = [], 5
        for _ in range(2):
            end = at
            while b[end:end + 2] != b'\\0\\0': end += 2
            texts.append(b[at:end].decode('utf-16-le'))
            at = end + 2
        data = b[at:at + size]
        return {'kind': kind, 'mime': texts[0], 'desc': texts[1], 'size': len(data), 'sha1': hashlib.sha1(data).hexdigest()}
    if isinstance(v.value, bytes): return {'size': len(v.value), 'sha1': hashlib.sha1(v.value).hexdigest()}
    return v.value
f = ASF(sys.argv[1])
print(json.dumps({k: [value(k, v) for v in vs] for k, vs in (f.tags or {}).items()}))
`;
function mutagenAttributes(path) {
  const run = spawnSync('/usr/bin/python3', ['-c', mutagenScript, path], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`mutagen failed on ${path}: ${run.stderr}`);
  return JSON.parse(run.stdout);
}

// What follows the Header Object, and the File Properties' file size.
const afterHeader = (bytes) => bytes.subarray(Number(bytes.readBigUInt64LE(16)));
function declaredFileSize(bytes) {
  const headerSize = Number(bytes.readBigUInt64LE(16));
  for (let at = 30; at + 24 <= headerSize; at += Number(bytes.readBigUInt64LE(at + 16))) {
    if (bytes.readUInt32LE(at) === 0x8cabdca1) return Number(bytes.readBigUInt64LE(at + 40));
  }
  return null;
}

// Checks what every save must keep, and that the path form writes the bytes of the buffer form.
async function checkSaved(t, name, written, save) {
  const original = fixture(name);
  assert.deepEqual(afterHeader(written), afterHeader(original), 'the Data Object and what follows are unchanged');
  assert.equal(declaredFileSize(written), written.length, 'the File Properties give the file size');
  const path = scratch(t).copy(name);
  await save(path);
  assert.deepEqual(readFileSync(path), written, 'the path form writes the bytes of the buffer form');
  if (plainMd5) assert.equal(audioMd5(path), plainMd5, 'ffmpeg decodes the same audio');
  return path;
}

const mutagenRecord = {
  title: 'WMA Title \u00e9',
  artists: ['Earth', 'Wind & Fire', 'Artist Two'],
  album: 'WMA Album',
  year: 2005,
  genre: 'Ambient',
  track: { no: 4 },
  albumArtists: ['Album Artist'],
  comment: 'WMA comment',
  disc: { no: 1, of: 2 },
  image: { data: png, mimeType: 'image/png', description: 'Front' },
};

describe('reading', () => {
  testReadingFixtures({
    'plain.wma': {},
    'ffmpeg.wma': {
      title: 'FF Title', artists: ['FF Artist'], album: 'FF Album', year: 2010, genre: 'Jazz', track: { no: 2, of: 5 },
      albumArtists: ['FF Album Artist'], comment: 'FF comment', disc: { no: 1, of: 2 },
    },
    'mutagen.wma': mutagenRecord,
  });

  test('readMetadata: the container, the common fields and every attribute as mutagen reads it', needsMutagen, async () => {
    const record = await sonitag.readMetadata(fixturePath('mutagen.wma'));
    assert.equal(record.container, 'ASF');
    assert.equal(record.codec, 'WMA 2');
    assert.deepEqual(record.tags.map((tag) => [tag.format, tag.primary]), [['ASF', true]]);
    const { common } = record;
    assert.deepEqual(common.artists, ['Earth, Wind & Fire', 'Artist Two']);
    assert.deepEqual([common.composers, common.bpm, common.compilation, common.label, common.copyright],
      [['Composer One'], 120, true, 'Label', '2005 Someone']);
    assert.equal(common.musicBrainz.recordingId, '11111111-2222-3333-4444-555555555555');

    const theirs = mutagenAttributes(fixturePath('mutagen.wma'));
    const ours = {};
    for (const item of record.tags[0].items) {
      const value = item.data ? { size: item.data.length, sha1: sha1(item.data) } : item.text;
      (ours[item.key] ??= []).push(value);
    }
    ours['WM/Picture'] = record.tags[0].pictures.map((p) =>
      ({ kind: p.kind, mime: p.mimeType, desc: p.description, size: p.data.length, sha1: sha1(p.data) }));
    const asText = (v) => (typeof v === 'object' ? v : typeof v === 'boolean' ? (v ? '1' : '0') : String(v));
    const theirTexts = Object.fromEntries(Object.entries(theirs).map(([k, vs]) => [k, vs.map(asText)]));
    assert.deepEqual(ours, theirTexts);
  });
});

const record = fullRecord({ data: png, mimeType: 'image/png', description: 'New front' });

describe('writing', () => {
  for (const name of ['plain.wma', 'ffmpeg.wma', 'mutagen.wma']) {
    test(`${name}: mutagen and ffprobe read what we wrote, and the audio is unchanged`, needsFfmpegAndMutagen, async (t) => {
      const written = await sonitag.writeTagsToBuffer(fixture(name), record);
      assert.deepEqual(await sonitag.writeTagsToBuffer(written, record), written, 'saving again gives the same bytes');
      const path = await checkSaved(t, name, written, (p) => sonitag.writeTags(p, record));
      const attributes = mutagenAttributes(path);
      assert.deepEqual(
        ['Title', 'Author', 'WM/ARTISTS', 'WM/AlbumTitle', 'WM/Year', 'WM/Genre', 'WM/TrackNumber', 'WM/PartOfSet',
          'WM/AlbumArtist', 'Description'].map((key) => attributes[key]),
        [['New Title'], ['First'], ['First, Second'], ['New Album'], ['2024'], ['Electronic'], ['7/10'], ['2/3'],
          ['The Band'], ['New comment']]);
      assert.deepEqual(attributes['WM/Picture'].filter((p) => p.kind === 3),
        [{ kind: 3, mime: 'image/png', desc: 'New front', size: png.length, sha1: sha1(png) }]);
      const { tags } = ffprobe(path);
      assert.deepEqual([tags.title, tags.artist, tags.album, tags.track, tags.disc],
        ['New Title', 'First', 'New Album', '7/10', '2/3']);
      assert.deepEqual(await sonitag.readTags(path), record);
    });
  }

  test('attributes nobody maps keep their types, streams and languages through a write', needsMutagen, async (t) => {
    const path = scratch(t).copy('mutagen.wma');
    await sonitag.writeTags(path, { title: 'Changed' });
    const before = mutagenAttributes(fixturePath('mutagen.wma'));
    const after = mutagenAttributes(path);
    assert.deepEqual(after.Title, ['Changed']);
    delete before.Title;
    delete after.Title;
    assert.deepEqual(after, before);
    const typed = spawnSync('/usr/bin/python3', ['-c', `
import sys
from mutagen.asf import ASF
f = ASF(sys.argv[1])
print(' '.join('%s:%s:%s:%s' % (k, type(v).__name__, v.language, v.stream) for k in
      ['WM/TrackNumber', 'WM/IsCompilation', 'Example/QWord', 'Example/Word', 'Example/GUID', 'Example/Stream',
       'Example/Language'] for v in f[k]))`, path], { encoding: 'utf8' }).stdout.trim();
    assert.equal(typed, ['WM/TrackNumber:ASFDWordAttribute:None:None', 'WM/IsCompilation:ASFBoolAttribute:None:None',
      'Example/QWord:ASFQWordAttribute:None:None', 'Example/Word:ASFWordAttribute:None:None',
      'Example/GUID:ASFGUIDAttribute:0:0', 'Example/Stream:ASFUnicodeAttribute:None:1',
      'Example/Language:ASFUnicodeAttribute:1:0'].join(' '));
  });

  test('writeMetadata: lists with commas, custom fields, pictures, and removing one field', needsMutagen, async (t) => {
    const path = scratch(t).copy('mutagen.wma');
    await sonitag.writeMetadata(path, {
      artists: ['Earth, Wind & Fire', 'Second'], composers: ['A', 'B'], lyrics: 'La la', custom: { MOOD: 'Calm' },
      label: null, pictures: [{ kind: 4, data: jpg, mimeType: 'image/jpeg' }],
    });
    const attributes = mutagenAttributes(path);
    // A list is the attribute repeated: the values after the first in the Metadata Library Object.
    assert.deepEqual(attributes.Author, ['Earth, Wind & Fire', 'Second']);
    assert.deepEqual(attributes['WM/Composer'], ['A', 'B']);
    assert.deepEqual(attributes['WM/Lyrics'], ['La la']);
    assert.deepEqual(attributes.MOOD, ['Calm']);
    assert.equal(attributes['WM/Publisher'], undefined);
    assert.deepEqual(attributes['WM/Picture'].map((p) => [p.kind, p.sha1]), [[4, sha1(jpg)]]);
    const { common } = await sonitag.readMetadata(path);
    assert.deepEqual([common.artists, common.composers, common.lyrics, common.label, common.image],
      [['Earth, Wind & Fire', 'Second'], ['A', 'B'], 'La la', undefined, undefined]);
    assert.equal(afterHeader(readFileSync(path)).length, afterHeader(fixture('mutagen.wma')).length);
    if (plainMd5) assert.equal(audioMd5(path), plainMd5);
  });
});

describe('clearing', () => {
  test('removes every attribute and keeps the audio', async (t) => {
    const cleared = await sonitag.clearTagsToBuffer(fixture('mutagen.wma'));
    await checkSaved(t, 'mutagen.wma', cleared, (p) => sonitag.clearTags(p));
    assert.deepEqual(await sonitag.readTagsFromBuffer(cleared), {});
    assert.deepEqual((await sonitag.readMetadataFromBuffer(cleared)).tags, []);
    if (mutagenAvailable) {
      const t2 = scratch(t).write('cleared.wma', cleared);
      assert.deepEqual(mutagenAttributes(t2), {});
    }
  });
});

describe('covers', () => {
  test('read the front cover, or null', async () => {
    assert.deepEqual(await sonitag.readCoverImageFromFile(fixturePath('mutagen.wma')), png);
    assert.deepEqual(await sonitag.readCoverImageFromBuffer(fixture('mutagen.wma')), png);
    assert.equal(await sonitag.readCoverImageFromBuffer(fixture('ffmpeg.wma')), null);
  });

  test('writing a cover replaces the front cover and keeps the back cover', needsMutagen, async (t) => {
    const written = await sonitag.writeCoverImageToBuffer(fixture('mutagen.wma'), jpg);
    const path = await checkSaved(t, 'mutagen.wma', written, (p) => sonitag.writeCoverImageToFile(p, jpg));
    assert.deepEqual(mutagenAttributes(path)['WM/Picture'].map((p) => [p.kind, p.mime, p.desc, p.sha1]),
      [[3, 'image/jpeg', '', sha1(jpg)], [4, 'image/jpeg', 'Back', sha1(jpg)]]);
    assert.deepEqual((await sonitag.readTags(path)).image, { data: jpg, mimeType: 'image/jpeg' });
  });
});
