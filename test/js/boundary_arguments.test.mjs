import test from 'node:test';
import assert from 'node:assert/strict';

import { sonitag, notAudio } from './helpers/sonitag.mjs';

const stringError = (description) => `Failed to convert JavaScript value into a string: ${description}`;
const numberError = (type) => `Failed to convert JavaScript value into an unsigned 32-bit integer: ${type}`;

// Calls that must throw before any Promise exists, with the Error they throw.
const thrown = [
  { name: 'readTags with no argument', call: () => sonitag.readTags(), code: 'StringExpected', message: stringError('Undefined') },
  { name: 'readTags with a number', call: () => sonitag.readTags(42), code: 'StringExpected', message: stringError('Number 42 ') },
  { name: 'readTags with null', call: () => sonitag.readTags(null), code: 'StringExpected', message: stringError('Null') },
  { name: 'readTags with a boolean', call: () => sonitag.readTags(false), code: 'StringExpected', message: stringError('Boolean false ') },
  { name: 'readTags with an object', call: () => sonitag.readTags({ a: 1 }), code: 'StringExpected', message: stringError('Object {"a":1}') },
  { name: 'readTags with a named function', call: () => sonitag.readTags(function foo() {}), code: 'StringExpected', message: stringError('function foo(..) ') },
  { name: 'readTags with an anonymous function', call: () => sonitag.readTags(Object.defineProperty(() => {}, 'name', { value: '' })), code: 'StringExpected', message: stringError('function anonymous(..) ') },
  { name: 'readTags with a symbol', call: () => sonitag.readTags(Symbol('s')), code: 'StringExpected', message: stringError('Symbol') },
  { name: 'readTags with a bigint', call: () => sonitag.readTags(1n), code: 'StringExpected', message: stringError('Unknown') },
  { name: 'clearTags with a Buffer', call: () => sonitag.clearTags(notAudio()), code: 'StringExpected', message: stringError('Object {"type":"Buffer","data":[110,111,116,32,97,110,32,97,117,100,105,111,32,102,105,108,101]}') },
  { name: 'readTagsFromBuffer with a plain object', call: () => sonitag.readTagsFromBuffer({}), code: 'InvalidArg', message: 'Failed to get Buffer pointer and length' },
  { name: 'readTagsFromBuffer with an ArrayBuffer', call: () => sonitag.readTagsFromBuffer(new ArrayBuffer(4)), code: 'InvalidArg', message: 'Failed to get Buffer pointer and length' },
  { name: 'clearTagsToBuffer with a string', call: () => sonitag.clearTagsToBuffer('song.mp3'), code: 'InvalidArg', message: 'Failed to create reference from Buffer' },
  { name: 'readCoverImageFromBuffer with no argument', call: () => sonitag.readCoverImageFromBuffer(), code: 'InvalidArg', message: 'Failed to create reference from Buffer' },
  { name: 'readCoverImageFromFile with a number', call: () => sonitag.readCoverImageFromFile(7), code: 'StringExpected', message: stringError('Number 7 ') },
  { name: 'writeCoverImageToBuffer with no image', call: () => sonitag.writeCoverImageToBuffer(notAudio()), code: 'InvalidArg', message: 'Failed to create reference from Buffer' },
  { name: 'writeCoverImageToFile with an object as image', call: () => sonitag.writeCoverImageToFile('cover.mp3', {}), code: 'InvalidArg', message: 'Failed to get Buffer pointer and length' },
  { name: 'writeCoverImageToFile with a Buffer as path', call: () => sonitag.writeCoverImageToFile(notAudio(), notAudio()), code: 'StringExpected', messageStart: stringError('Object ') },
  // A description is cut after 120 bytes, so that a Buffer passed as a path gives a short message.
  { name: 'readTags with a large Buffer', call: () => sonitag.readTags(Buffer.alloc(64 << 20, 7)), code: 'StringExpected',
    message: stringError(`Object {"type":"Buffer","data":[${'7,'.repeat(44)}...`) },
  { name: 'readTags with a large typed array', call: () => sonitag.readTags(new Float32Array(1 << 20).fill(0.5)), code: 'StringExpected',
    message: stringError(`Object {"0":0.5,"1":0.5,"2":0.5,"3":0.5,"4":0.5,"5":0.5,"6":0.5,"7":0.5,"8":0.5,"9":0.5,"10":0.5,"11":0.5,"12":0.5,"13":...`) },
  { name: 'readTags with an object of long text', call: () => sonitag.readTags({ t: 'é'.repeat(100) }), code: 'StringExpected',
    message: stringError(`Object {"t":"${'é'.repeat(53)}...`) },
  { name: 'writeTagsToBuffer with a path', call: () => sonitag.writeTagsToBuffer('song.mp3', {}), code: 'InvalidArg', message: 'Failed to create reference from Buffer' },
];

// Tag records that fail their conversion, each passed to writeTags and writeTagsToBuffer.
const badRecords = [
  { name: 'null title', tags: { title: null }, code: 'StringExpected', message: stringError('Null on ApiAudioTags.title') },
  { name: 'artists as a string', tags: { artists: 'Solo' }, code: 'InvalidArg', message: 'Given napi value is not an array on ApiAudioTags.artists' },
  { name: 'artists with a number element', tags: { artists: ['A', 1] }, code: 'StringExpected', message: stringError('Number 1  on ApiAudioTags.artists') },
  { name: 'artists with a hole', tags: { artists: [, 'B'] }, code: 'StringExpected', message: stringError('Undefined on ApiAudioTags.artists') },
  { name: 'album as a number', tags: { title: 'T', album: 3 }, code: 'StringExpected', message: stringError('Number 3  on ApiAudioTags.album') },
  { name: 'year as a string', tags: { year: '2024' }, code: 'NumberExpected', message: numberError('String on ApiAudioTags.year') },
  { name: 'track number as a string', tags: { track: { no: '3' } }, code: 'NumberExpected', message: numberError('String on ApiPosition.no on ApiAudioTags.track') },
  // Numbers that are not integers from 0 to 2^32 - 1 are refused, not wrapped, cut or zeroed.
  ...[['year', -1], ['year', 1.5], ['year', NaN], ['year', Infinity], ['year', 2 ** 32]].map(([field, value]) => (
    { name: `${field} ${value}`, tags: { [field]: value }, code: 'NumberExpected', message: numberError(`Number ${value} on ApiAudioTags.${field}`) })),
  { name: 'track number -1', tags: { track: { no: -1 } }, code: 'NumberExpected', message: numberError('Number -1 on ApiPosition.no on ApiAudioTags.track') },
  { name: 'disc count 2.5', tags: { disc: { no: 1, of: 2.5 } }, code: 'NumberExpected', message: numberError('Number 2.5 on ApiPosition.of on ApiAudioTags.disc') },
  { name: 'disc count as an object', tags: { disc: { no: 1, of: {} } }, code: 'NumberExpected', message: numberError('Object on ApiPosition.of on ApiAudioTags.disc') },
  { name: 'albumArtists as an object', tags: { albumArtists: {} }, code: 'InvalidArg', message: 'Given napi value is not an array on ApiAudioTags.albumArtists' },
  { name: 'comment as a boolean', tags: { comment: true }, code: 'StringExpected', message: stringError('Boolean true  on ApiAudioTags.comment') },
  { name: 'genre as null', tags: { genre: null }, code: 'StringExpected', message: stringError('Null on ApiAudioTags.genre') },
  { name: 'image as an empty object', tags: { image: {} }, code: 'InvalidArg', message: 'Missing field `data` on ApiAudioTags.image' },
  { name: 'image with a mime type and no data', tags: { image: { mimeType: 'image/png' } }, code: 'InvalidArg', message: 'Missing field `data` on ApiAudioTags.image' },
  { name: 'image data as a plain object', tags: { image: { data: {} } }, code: 'InvalidArg', message: 'Failed to get Buffer pointer and length on ApiImage.data on ApiAudioTags.image' },
  { name: 'image with a numeric description', tags: { image: { data: Buffer.from([1, 2, 3]), description: 5 } }, code: 'StringExpected', message: stringError('Number 5  on ApiImage.description on ApiAudioTags.image') },
  { name: 'image with a null mime type', tags: { image: { data: Buffer.from([1]), mimeType: null } }, code: 'StringExpected', message: stringError('Null on ApiImage.mimeType on ApiAudioTags.image') },
  // Fields are converted in record order: the first bad one is reported.
  { name: 'two bad fields', tags: { disc: 'x', title: 1 }, code: 'StringExpected', message: stringError('Number 1  on ApiAudioTags.title') },
];

for (const fn of ['writeTags', 'writeTagsToBuffer']) {
  const first = fn === 'writeTags' ? 'song.mp3' : notAudio();
  for (const row of badRecords) {
    thrown.push({ name: `${fn} with ${row.name}`, call: () => sonitag[fn](first, row.tags), code: row.code, message: row.message });
  }
}

function assertThrowsSync(call) {
  let result;
  try {
    result = call();
  } catch (error) {
    return error;
  }
  assert.fail(`expected a synchronous throw, got ${result}`);
}

test('argument errors are thrown synchronously with their code and message', async (t) => {
  for (const row of thrown) {
    await t.test(row.name, () => {
      const error = assertThrowsSync(row.call);
      assert.ok(error instanceof Error);
      assert.equal(error.code, row.code);
      if (row.message !== undefined) assert.equal(error.message, row.message);
      else assert.ok(error.message.startsWith(row.messageStart), error.message);
      assert.equal('cause' in error, false);
    });
  }
});

test('a failed property read of the host throws the exception the host left pending', async (t) => {
  // Reading a field of null or undefined makes the host throw its own TypeError; that exception
  // wins over the error the conversion builds.
  const rows = [
    { name: 'track set to null', call: () => sonitag.writeTags('song.mp3', { track: null }) },
    { name: 'disc set to null', call: () => sonitag.writeTagsToBuffer(notAudio(), { disc: null }) },
    { name: 'image set to null', call: () => sonitag.writeTagsToBuffer(notAudio(), { image: null }) },
    { name: 'writeTags with a path and no record', call: () => sonitag.writeTags('song.mp3') },
    { name: 'writeTagsToBuffer with a null record', call: () => sonitag.writeTagsToBuffer(notAudio(), null) },
  ];
  for (const row of rows) {
    await t.test(row.name, () => {
      const error = assertThrowsSync(row.call);
      assert.ok(error instanceof TypeError, String(error));
      assert.equal(error.code, undefined);
      assert.ok(!error.message.includes(' on Api'), error.message);
    });
  }
});

test('an exception thrown while describing a value wins over the conversion error', () => {
  const circular = {};
  circular.self = circular;
  const error = assertThrowsSync(() => sonitag.readTags(circular));
  assert.ok(error instanceof TypeError);
  assert.match(error.message, /circular/);
});

test('accepted arguments give a Promise', async (t) => {
  const image = Buffer.from([0x89, 0x50, 0x4e, 0x47]);
  const rows = [
    { name: 'extra arguments are ignored', call: () => sonitag.readTags('song.mp3', 'extra', 3) },
    { name: 'an empty Buffer is zero bytes', call: () => sonitag.readTagsFromBuffer(Buffer.alloc(0)) },
    { name: 'a typed array is taken as its bytes', call: () => sonitag.readTagsFromBuffer(new Uint16Array(4)) },
    { name: 'a Buffer that views part of a larger one', call: () => sonitag.readTagsFromBuffer(Buffer.from('xxnot audio').subarray(2)) },
    { name: 'an empty record', call: () => sonitag.writeTags('song.mp3', {}) },
    { name: 'undefined fields are absent', call: () => sonitag.writeTagsToBuffer(notAudio(), { title: undefined, image: undefined }) },
    { name: 'the smallest and largest numbers', call: () => sonitag.writeTagsToBuffer(notAudio(), { year: 4294967295, track: { no: 0, of: -0 } }) },
    { name: 'an empty position', call: () => sonitag.writeTagsToBuffer(notAudio(), { track: {}, disc: { no: 1 } }) },
    { name: 'a full record', call: () => sonitag.writeTagsToBuffer(notAudio(), {
      title: 'T', artists: ['A', 'B'], album: 'Al', year: 2024, genre: 'Rock', track: { no: 1, of: 9 },
      albumArtists: [], comment: 'C', disc: { no: 1, of: 2 }, image: { data: image, mimeType: 'image/png', description: 'front' },
    }) },
    { name: 'a record that is not an object', call: () => sonitag.writeTags('song.mp3', 5) },
    { name: 'an extra argument after the image', call: () => sonitag.writeCoverImageToBuffer(notAudio(), image, {}) },
  ];
  for (const row of rows) {
    await t.test(row.name, async () => {
      const promise = row.call();
      assert.ok(promise instanceof Promise);
      // Nothing here is a real audio file, so every operation fails.
      await assert.rejects(promise, { code: 'GenericFailure' });
    });
  }
});
