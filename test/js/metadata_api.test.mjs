// readMetadata and readMetadataFromBuffer at the boundary: their arguments, failures and record.
import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import { describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { isDeepStrictEqual } from 'node:util';
import { Worker } from 'node:worker_threads';

import { fixture, fixturePath, fixturesDir, scratch } from './helpers/files.mjs';
import { notAudio, sonitag } from './helpers/sonitag.mjs';

const containerOfExtension = {
  '.aac': 'AAC', '.aifc': 'AIFF', '.aiff': 'AIFF', '.ape': "Monkey's Audio", '.flac': 'FLAC', '.m4a': 'MP4',
  '.mp3': 'MP3', '.mp4': 'MP4', '.mpc': 'Musepack', '.ogg': 'Ogg Vorbis', '.opus': 'Opus', '.spx': 'Speex',
  '.tta': 'True Audio', '.wav': 'WAV', '.wma': 'ASF', '.wv': 'WavPack',
};
const extension = (name) => name.slice(name.lastIndexOf('.'));
const audioFixtures = readdirSync(fixturesDir).filter((name) => extension(name) in containerOfExtension);

const tenFields = ['title', 'artists', 'album', 'year', 'genre', 'track', 'albumArtists', 'comment', 'disc', 'image'];

// The record's fields, each with the check its value passes; a field not listed is a fault.
const isText = (v) => typeof v === 'string';
const isCount = (v) => Number.isInteger(v) && v >= 0;
const isFlag = (v) => typeof v === 'boolean';
const isTexts = (v) => Array.isArray(v) && v.every(isText);
const isBuffer = (v) => Buffer.isBuffer(v);
const shapes = {
  record: { container: isText, codec: isText, audio: 'audio', tags: ['tag'], common: 'common', warnings: ['warning'] },
  audio: {
    durationMs: (v) => Number.isFinite(v) && v >= 0, bitrate: isCount, sampleRate: isCount, channels: isCount,
    bitsPerSample: isCount, lossless: isFlag, durationExact: isFlag,
  },
  tag: { format: isText, primary: isFlag, items: ['item'], pictures: ['picture'] },
  item: { key: isText, text: isText, data: isBuffer, language: isText, description: isText },
  picture: {
    kind: (v) => isCount(v) && v <= 20, mimeType: isText, description: isText, width: isCount, height: isCount,
    data: isBuffer,
  },
  common: {
    ...Object.fromEntries(tenFields.map((name) => [name, () => true])),
    composers: isTexts, lyricists: isTexts, conductor: isText, remixer: isText, lyrics: isText, bpm: isCount,
    compilation: isFlag, grouping: isText, subtitle: isText, discSubtitle: isText, date: isText,
    originalDate: isText, label: isText, catalogNumber: isText, isrc: isText, copyright: isText,
    encodedBy: isText, titleSort: isText, artistSort: isText, albumSort: isText, albumArtistSort: isText,
    composerSort: isText, replayGain: 'replayGain', musicBrainz: 'musicBrainz',
  },
  warning: { text: isText, offset: isCount },
  replayGain: { trackGain: isText, trackPeak: isText, albumGain: isText, albumPeak: isText },
  musicBrainz: {
    recordingId: isText, trackId: isText, releaseId: isText, releaseGroupId: isText, artistIds: isTexts,
    albumArtistIds: isTexts,
  },
};
const required = {
  record: ['container', 'audio', 'tags', 'common', 'warnings'],
  audio: ['lossless', 'durationExact'],
  tag: ['format', 'primary', 'items', 'pictures'],
  item: ['key'],
  picture: ['kind', 'mimeType', 'description', 'data'],
  warning: ['text', 'offset'],
};

function assertShape(value, shape, where) {
  assert.equal(Object.getPrototypeOf(value), Object.prototype, `${where} is a plain object`);
  for (const name of required[shape] ?? []) assert.ok(Object.hasOwn(value, name), `${where}.${name} is present`);
  if (shape !== 'record' && shape !== 'audio' && shape !== 'tag') {
    assert.ok(Object.keys(value).length > 0 || shape === 'common', `${where} is left out when empty`);
  }
  for (const [name, field] of Object.entries(value)) {
    const check = shapes[shape][name];
    assert.ok(check !== undefined, `${where}.${name} is a field of the record`);
    assert.notEqual(field, undefined, `${where}.${name} is left out, not undefined, when absent`);
    if (typeof check === 'string') assertShape(field, check, `${where}.${name}`);
    else if (Array.isArray(check)) {
      assert.ok(Array.isArray(field), `${where}.${name} is an array`);
      field.forEach((element, i) => assertShape(element, check[0], `${where}.${name}[${i}]`));
    } else assert.ok(check(field), `${where}.${name}: ${String(field)}`);
  }
}

function thrownBy(call) {
  try {
    call();
  } catch (error) {
    return { code: error.code, message: error.message, isError: error instanceof Error };
  }
  assert.fail('expected a synchronous throw');
}

async function rejectionOf(promise) {
  try {
    await promise;
  } catch (error) {
    return { code: error.code, message: error.message };
  }
  assert.fail('the call resolved');
}

describe('arguments', () => {
  const rows = [
    ['readMetadata', 'readTags', [[], [42], [null], [false], [{ a: 1 }], [function foo() {}], [Symbol('s')], [1n], [notAudio()]]],
    ['readMetadataFromBuffer', 'readTagsFromBuffer', [[], [42], [null], ['x.mp3'], [{}], [new ArrayBuffer(4)], [Symbol('s')]]],
  ];

  test('are thrown before any Promise, with the code and message of readTags and readTagsFromBuffer', () => {
    for (const [fn, like, badArguments] of rows) {
      for (const args of badArguments) {
        assert.deepEqual(thrownBy(() => sonitag[fn](...args)), thrownBy(() => sonitag[like](...args)), `${fn}(${String(args[0])})`);
      }
    }
    assert.deepEqual(thrownBy(() => sonitag.readMetadata(42)),
      { code: 'StringExpected', message: 'Failed to convert JavaScript value into a string: Number 42 ', isError: true });
    assert.deepEqual(thrownBy(() => sonitag.readMetadataFromBuffer({})),
      { code: 'InvalidArg', message: 'Failed to get Buffer pointer and length', isError: true });
    assert.deepEqual(thrownBy(() => sonitag.readMetadataFromBuffer('song.mp3')),
      { code: 'InvalidArg', message: 'Failed to create reference from Buffer', isError: true });
  });

  test('options that cannot be used are thrown, each with the field it names', () => {
    const path = fixturePath('plain.mp3');
    const rows = [
      ['more', 'ObjectExpected', 'Failed to convert JavaScript value into an object: String'],
      [null, 'ObjectExpected', 'Failed to convert JavaScript value into an object: Null'],
      [1, 'ObjectExpected', 'Failed to convert JavaScript value into an object: Number 1 '],
      [{ skipCovers: true }, 'InvalidArg', 'Unknown field `skipCovers` on MetadataOptions'],
      [{ pictures: false, durations: 'exact' }, 'InvalidArg', 'Unknown field `durations` on MetadataOptions'],
      [{ pictures: 'no' }, 'BooleanExpected', 'Failed to convert JavaScript value into a boolean: String on MetadataOptions.pictures'],
      [{ pictures: 0 }, 'BooleanExpected', 'Failed to convert JavaScript value into a boolean: Number 0  on MetadataOptions.pictures'],
      [{ duration: 'fast' }, 'InvalidArg', 'Expected `headers` or `exact`, not `fast` on MetadataOptions.duration'],
      [{ duration: true }, 'StringExpected', 'Failed to convert JavaScript value into a string: Boolean true  on MetadataOptions.duration'],
    ];
    for (const [options, code, message] of rows) {
      for (const call of [() => sonitag.readMetadata(path, options), () => sonitag.readMetadataFromBuffer(Buffer.alloc(4), options)]) {
        assert.deepEqual(thrownBy(call), { code, message, isError: true }, JSON.stringify(options));
      }
    }
  });

  test('no options, undefined fields and the defaults read alike; arguments after the options are ignored', async () => {
    const path = fixturePath('plain.mp3');
    const plain = await sonitag.readMetadata(path);
    for (const options of [undefined, {}, { pictures: undefined, duration: undefined }, { pictures: true, duration: 'headers' }]) {
      assert.deepEqual(await sonitag.readMetadata(path, options), plain, JSON.stringify(options));
    }
    assert.deepEqual(await sonitag.readMetadata(path, {}, 'more', 1), plain);
  });
});

describe('failures reject with the messages of readTags', () => {
  const missing = '/nonexistent/sonitag/file.mp3';
  const directory = fileURLToPath(new URL('.', import.meta.url));

  test('paths that cannot be used', async () => {
    const rows = [
      [missing, 'Failed to open file: No such file or directory (os error 2)'],
      [directory, 'Failed to guess file type'],
      [`${fixturePath('plain.mp3')}\0.mp3`, 'Failed to open file: file name contained an unexpected NUL byte'],
    ];
    for (const [path, message] of rows) {
      assert.deepEqual(await rejectionOf(sonitag.readMetadata(path)), { code: 'GenericFailure', message });
      assert.deepEqual(await rejectionOf(sonitag.readTags(path)), { code: 'GenericFailure', message });
    }
  });

  test('content that is not audio, from a buffer and from a file', async (t) => {
    const dir = scratch(t);
    const id3Only = Buffer.concat([Buffer.from('ID3\x04\x00\x00\x00\x00\x00\x0a'), Buffer.alloc(10)]);
    for (const bytes of [Buffer.alloc(0), fixture('cover.png'), id3Only, notAudio()]) {
      const expected = { code: 'GenericFailure', message: 'Failed to read audio file' };
      assert.deepEqual(await rejectionOf(sonitag.readMetadataFromBuffer(bytes)), expected);
      assert.deepEqual(await rejectionOf(sonitag.readMetadata(dir.write('song.mp3', bytes))), expected);
    }
  });
});

describe('the record of every fixture', () => {
  for (const name of audioFixtures) {
    test(name, async () => {
      const path = fixturePath(name);
      const [record, fromBuffer, tags] = await Promise.all([
        sonitag.readMetadata(path), sonitag.readMetadataFromBuffer(fixture(name)), sonitag.readTags(path),
      ]);
      assertShape(record, 'record', name);
      assert.equal(record.container, containerOfExtension[extension(name)]);
      assert.deepEqual(Object.keys(record).filter((key) => key !== 'codec'), ['container', 'audio', 'tags', 'common', 'warnings']);
      assert.deepEqual(fromBuffer, record);
      // readTags' record, field for field, at the head of `common` in readTags' order; what the
      // primary tag lacks (an empty artist list included) may come from the file's other tags.
      // The lists are given as stored, where readTags splits an artist list and album artists
      // at commas.
      const splitAtCommas = (list) => list.flatMap((entry) => entry.split(',').map((piece) => piece.trim()));
      for (const [key, value] of Object.entries(tags)) {
        if (Array.isArray(value) && value.length === 0) continue;
        if (Array.isArray(value) && !isDeepStrictEqual(record.common[key], value)) {
          assert.deepEqual(splitAtCommas(record.common[key]), value, key);
        } else {
          assert.deepEqual(record.common[key], value, key);
        }
      }
      const keys = Object.keys(record.common);
      const ten = keys.filter((key) => tenFields.includes(key));
      assert.deepEqual(ten, tenFields.filter((key) => ten.includes(key)));
      assert.deepEqual(keys.slice(0, ten.length), ten);
      assert.ok(record.tags.filter((tag) => tag.primary).length <= 1, 'at most one primary tag');
      // Only the fixtures damaged on purpose hold anything a read steps over.
      if (!name.startsWith('damaged_')) assert.deepEqual(record.warnings, []);
    });
  }

  test('a file with no tags has an empty common record', async () => {
    const record = await sonitag.readMetadata(fixturePath('plain.wav'));
    assert.deepEqual(record.common, {});
  });
});

test('readMetadata loads and settles in a worker thread', async () => {
  const entry = fileURLToPath(new URL('../../index.js', import.meta.url));
  const path = fixturePath('mutagen_v24.mp3');
  const worker = new Worker(`
    const { parentPort } = require('node:worker_threads');
    const sonitag = require(${JSON.stringify(entry)});
    sonitag.readMetadata(${JSON.stringify(path)}).then((record) => parentPort.postMessage(record));
  `, { eval: true });
  const posted = await new Promise((resolve, reject) => {
    worker.once('message', resolve);
    worker.once('error', reject);
  });
  const record = await sonitag.readMetadata(path);
  // Buffers arrive in the message as plain Uint8Arrays.
  const asPosted = structuredClone(record);
  assert.deepEqual(posted, asPosted);
  assert.equal(posted.common.title, 'Mutagen Title \u00e9');
});
