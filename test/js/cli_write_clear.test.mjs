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
