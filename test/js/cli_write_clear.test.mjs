// `sonitag write` and `sonitag clear`, and the command-line mistakes, run as a child process.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { fixture, fixturePath, scratch } from './helpers/files.mjs';
import { runNode } from './helpers/run_node.mjs';
import sonitag from './helpers/sonitag.mjs';

const cli = fileURLToPath(new URL('../../bin/sonitag.mjs', import.meta.url));
const sonitagCli = (...args) => runNode([cli, ...args]);

const everyField = [
  '--title', 'New, "quoted" title', '--artist', 'A', '--artist', 'B', '--album', 'Album',
  '--year', '2024', '--genre', 'Jazz', '--track', '4/11', '--disc', '/2',
  '--album-artist', 'Band', '--comment', '', '--cover', fixturePath('cover.jpg'),
];

test('write merges every field given into each file and keeps the rest', async (t) => {
  const dir = scratch(t);
  const files = ['mutagen_v24.mp3', 'flac_mutagen.flac', 'alac_mutagen.m4a'].map((name) => dir.copy(name));
  const run = await sonitagCli('write', ...files, ...everyField);
  assert.equal(run.code, 0, run.stderr);
  assert.equal(run.stdout + run.stderr, '');
  for (const file of files) {
    const tags = await sonitag.readTags(file);
    assert.equal(tags.title, 'New, "quoted" title');
    assert.deepEqual(tags.artists, ['A', 'B']);
    assert.equal(tags.album, 'Album');
    assert.equal(tags.year, 2024);
    assert.equal(tags.genre, 'Jazz');
    assert.deepEqual(tags.track, { no: 4, of: 11 });
    assert.deepEqual(tags.albumArtists, ['Band']);
    assert.equal(tags.comment, '');
  }
  // The disc count alone leaves the stored disc number as it was.
  assert.deepEqual((await sonitag.readTags(files[0])).disc, { no: 1, of: 2 });
  assert.deepEqual(await sonitag.readCoverImageFromFile(files[0]), fixture('cover.jpg'));
  assert.equal((await sonitag.readTags(files[0])).image.mimeType, 'image/jpeg');
});

test('write of one field changes only that field', async (t) => {
  const dir = scratch(t);
  const file = dir.copy('mutagen_v24.mp3');
  const before = await sonitag.readTags(file);
  const run = await sonitagCli('write', file, '--track', '9');
  assert.equal(run.code, 0, run.stderr);
  assert.deepEqual(await sonitag.readTags(file), { ...before, track: { no: 9, of: before.track.of } });
});

test('write takes every common field, free-form fields, pictures and removals, through writeMetadata', async (t) => {
  const dir = scratch(t);
  const files = ['mutagen_v23.mp3', 'flac_mutagen.flac', 'common.m4a', 'wavpack_tagged.wv'].map((name) => dir.copy(name));
  const lyrics = dir.write('lyrics.txt', Buffer.from('Line one\nLine two\n'));
  const run = await sonitagCli('write', ...files, '--composer', 'C, One', '--composer', 'C Two', '--lyrics-file', lyrics,
    '--bpm', '98', '--compilation', 'yes', '--replaygain-track-gain=-3.00 dB', '--musicbrainz-artist-id', 'id-1',
    '--custom', 'MOOD=calm', '--custom', 'MOOD=warm', '--picture', `back=${fixturePath('cover.png')}`,
    '--picture', `3=${fixturePath('cover.jpg')}`, '--remove', 'grouping', '--remove', 'musicBrainz.releaseId', '--jobs', '2');
  assert.equal(run.code, 0, run.stderr);
  for (const file of files) {
    const { common, tags } = await sonitag.readMetadata(file);
    assert.deepEqual(common.composers, ['C, One', 'C Two'], file);
    assert.equal(common.lyrics, 'Line one\nLine two\n', file);
    assert.deepEqual([common.bpm, common.compilation, common.replayGain?.trackGain], [98, true, '-3.00 dB'], file);
    assert.deepEqual(common.musicBrainz?.artistIds, ['id-1'], file);
    assert.equal(common.grouping, undefined, file);
    assert.equal(common.musicBrainz?.releaseId, undefined, file);
    assert.ok(common.image.data.equals(fixture('cover.jpg')), file);
    const primary = tags.find((tag) => tag.primary);
    const mood = primary.items.filter((item) => /mood/i.test(item.key) || item.description === 'MOOD');
    assert.deepEqual(mood.map((item) => item.text), ['calm', 'warm'], file);
  }
  // The version of the file's ID3v2 tag, unless --id3v2.3 says otherwise.
  const mp3 = dir.copy('mutagen_v24.mp3');
  const version = async () => (await sonitag.readMetadata(mp3)).tags.find((tag) => tag.primary).format;
  assert.equal((await sonitagCli('write', mp3, '--title', 'T')).code, 0);
  assert.equal(await version(), 'ID3v2.4');
  assert.equal((await sonitagCli('write', mp3, '--title', 'T', '--id3v2.3', '--other-tags', 'keep', '--padding', 'exact')).code, 0);
  assert.equal(await version(), 'ID3v2.3');
  assert.equal((await sonitagCli('write', mp3, '--remove', 'pictures', '--remove', 'replaygain')).code, 0);
  const after = await sonitag.readMetadata(mp3);
  assert.deepEqual([after.common.image, after.common.replayGain, after.common.title], [undefined, undefined, 'T']);
});

test('clear empties the primary tag of each file', async (t) => {
  const dir = scratch(t);
  const files = ['mutagen_v24.mp3', 'vorbis_oggenc.ogg'].map((name) => dir.copy(name));
  const run = await sonitagCli('clear', ...files);
  assert.equal(run.code, 0, run.stderr);
  for (const file of files) {
    const { artists, albumArtists, ...rest } = await sonitag.readTags(file);
    assert.deepEqual(rest, {});
    assert.deepEqual([artists ?? [], albumArtists ?? []], [[], []]);
  }
});

test('a file that fails is reported, the others are still done, and the status is 1', async (t) => {
  const dir = scratch(t);
  const good = dir.copy('mutagen_v24.mp3');
  const text = dir.write('notes.flac', Buffer.from('not an audio file'));
  const missing = dir.path('missing.ogg');
  const written = await sonitagCli('write', text, missing, good, '--title', 'T');
  assert.equal(written.code, 1);
  assert.equal(written.stderr, [
    `${text}: Failed to read audio file (UNKNOWN_FORMAT)`,
    `${missing}: Failed to open file: No such file or directory (os error 2) (ENOENT)`,
    '',
  ].join('\n'));
  assert.equal((await sonitag.readTags(good)).title, 'T');
  assert.deepEqual(readFileSync(text), Buffer.from('not an audio file'));

  const cleared = await sonitagCli('clear', missing, good);
  assert.equal(cleared.code, 1);
  assert.match(cleared.stderr, /^.*missing\.ogg: Failed to open file: .* \(os error 2\) \(ENOENT\)\n$/);
  assert.equal((await sonitag.readTags(good)).title, undefined);
});

test('--version prints the package version', async () => {
  const { version } = JSON.parse(readFileSync(new URL('../../package.json', import.meta.url), 'utf8'));
  const run = await sonitagCli('--version');
  assert.deepEqual([run.code, run.stdout, run.stderr], [0, `${version}\n`, '']);
});

test('command-line mistakes stop before any file is touched, with status 2', async (t) => {
  const dir = scratch(t);
  const file = dir.copy('mutagen_v24.mp3');
  const before = readFileSync(file);
  const mistakes = [
    [['write', file, '--year', '20x4'], '--year takes a whole number from 0 to 4294967295, not "20x4"'],
    [['write', file, '--year', '4294967296'], '--year takes a whole number'],
    [['write', file, '--track', '3/'], '--track takes N, N/M or /M, not "3/"'],
    [['write', file, '--disc', '/'], '--disc takes N, N/M or /M'],
    [['write', file, '--track=-1'], '--track takes N, N/M or /M'],
    [['write', file], 'write needs at least one field to write'],
    [['write', '--title', 'T'], 'write needs at least one FILE'],
    [['write', file, '--cover', dir.path('none.jpg')], 'cannot read the cover: ENOENT'],
    [['write', file, '--titel', 'T'], 'unknown option "--titel"; did you mean --title?'],
    [['write', file, '--album-artst', 'A'], 'did you mean --album-artist?'],
    [['write', file, '--zzz'], 'unknown option "--zzz"\n'],
    // A file that is no image is refused as a cover before any FILE is read.
    [['write', file, '--cover', fixturePath('plain.mp3')], `--cover takes a JPEG, PNG, GIF, BMP or TIFF image; "${fixturePath('plain.mp3')}" is none of them`],
    [['write', file, '--picture', `front=${fixturePath('plain.mp3')}`], '--picture takes a JPEG, PNG, GIF, BMP or TIFF image'],
    [['write', file, '--picture', `cover=${fixturePath('cover.png')}`], '--picture takes a kind of other, file-icon'],
    [['write', file, '--picture', fixturePath('cover.png')], '--picture takes KIND=IMAGE'],
    [['write', file, '--custom', 'MOOD'], '--custom takes NAME=VALUE, not "MOOD"'],
    [['write', file, '--compilation', 'maybe'], '--compilation takes yes or no, not "maybe"'],
    [['write', file, '--bpm', 'fast'], '--bpm takes a whole number'],
    [['write', file, '--other-tags', 'drop'], '--other-tags takes update, keep, remove, not "drop"'],
    [['write', file, '--padding', 'none'], '--padding takes reuse, exact, not "none"'],
    [['write', file, '--remove', 'titel'], '--remove takes a field or group (title, artist, album, ..., replaygain, musicbrainz)'],
    [['write', file, '--title', 'T', '--remove', 'title'], '--remove title takes away what another option writes'],
    [['write', file, '--lyrics', 'x', '--lyrics-file', file], '--lyrics and --lyrics-file do not go together'],
    [['write', file, '--lyrics-file', dir.path('none.txt')], 'cannot read the lyrics: ENOENT'],
    [['write', file, '--composr', 'C'], 'did you mean --composer?'],
    [['read'], 'read needs at least one FILE'],
    [['clear'], 'clear needs at least one FILE'],
    [['scan'], 'scan needs exactly one DIR'],
    [['scan', dir.path(''), '--jobs', '0'], '--jobs takes a number from 1 to 4096'],
    // parseArgs's own texts never reach the user: each option at fault is named, with what it takes.
    [['write', file, '--title'], 'sonitag: --title needs a value, as in "--title '],
    [['read', file, '--cover-out'], 'sonitag: --cover-out needs a value, as in "--cover-out PATH"\nTry "sonitag read --help".\n'],
    [['scan', dir.path(''), '--jobs', '--csv'], '--jobs needs a value, as in "--jobs N"; "--csv" after it is taken for an option (write --jobs=--csv for a value that starts with a dash)'],
    [['read', file, '--all=yes'], 'sonitag: --all takes no value; give it alone, not "--all=yes"\nTry "sonitag read --help".\n'],
    [['read', file, '-hq'], 'unknown option "-q"'],
    [['scan', dir.path(''), '--json', '--csv'], '--json and --csv do not go together'],
    [['tag', file], 'unknown command "tag"\n'],
    [['wirte', file], 'unknown command "wirte"; did you mean write?'],
    [[], 'Usage: sonitag COMMAND'],
  ];
  for (const [args, message] of mistakes) {
    const run = await sonitagCli(...args);
    assert.equal(run.code, 2, `${args.join(' ')}: ${run.stderr}`);
    assert.ok((run.stderr + run.stdout).includes(message), `${args.join(' ')}: ${run.stderr}`);
    assert.doesNotMatch(run.stderr, /Option '|<value>|ERR_PARSE/, args.join(' '));
  }
  assert.deepEqual(readFileSync(file), before);
});
