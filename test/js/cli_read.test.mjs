// `sonitag read`, run as a child process on the fixtures.
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { fixture, fixturePath, scratch } from './helpers/files.mjs';
import { runNode } from './helpers/run_node.mjs';
import sonitag from './helpers/sonitag.mjs';
import { hasScript, inTerminal, screen } from './helpers/terminal.mjs';

const cli = fileURLToPath(new URL('../../bin/sonitag.mjs', import.meta.url));
const sonitagCli = (...args) => runNode([cli, ...args]);

// The record as the tool prints it: the cover by its mime type, size and description.
async function printedRecord(path) {
  const { image, ...fields } = await sonitag.readTags(path);
  if (image === undefined) return fields;
  const { data, ...about } = image;
  return { ...fields, image: { mimeType: about.mimeType, size: data.length, description: about.description } };
}

test('read prints the record of one file as JSON, the cover as its mime type and size', async () => {
  for (const name of ['mutagen_v24.mp3', 'flac_mutagen.flac', 'alac_mutagen.m4a', 'wavpack_tagged.wv']) {
    const run = await sonitagCli('read', fixturePath(name));
    assert.equal(run.code, 0, run.stderr);
    assert.equal(run.stderr, '');
    assert.deepEqual(JSON.parse(run.stdout), JSON.parse(JSON.stringify(await printedRecord(fixturePath(name)))));
  }
  const mp3 = JSON.parse((await sonitagCli('read', fixturePath('mutagen_v24.mp3'))).stdout);
  assert.equal(mp3.title, 'Mutagen Title \u00e9');
  assert.deepEqual(mp3.image, { mimeType: 'image/png', size: fixture('cover.png').length, description: 'Front' });
});

// Any record with its bytes as the tool prints them: every Buffer under `data` becomes `size`.
function sized(value) {
  if (Array.isArray(value)) return value.map(sized);
  if (value === null || typeof value !== 'object') return value;
  return Object.fromEntries(Object.entries(value).map(([key, field]) =>
    (key === 'data' && Buffer.isBuffer(field) ? ['size', field.length] : [key, sized(field)])));
}

test('read --all prints readMetadata\'s record, every picture and binary value as its size', async (t) => {
  const names = ['mutagen_v24.mp3', 'flac_mutagen.flac', 'alac_mutagen.m4a', 'wavpack_tagged.wv', 'ffmpeg_text.aiff'];
  for (const name of names) {
    const run = await sonitagCli('read', '--all', fixturePath(name));
    assert.equal(run.code, 0, run.stderr);
    assert.deepEqual(JSON.parse(run.stdout), JSON.parse(JSON.stringify(sized(await sonitag.readMetadata(fixturePath(name))))));
  }
  const several = await sonitagCli('read', '--all', ...names.map(fixturePath));
  assert.deepEqual(Object.keys(JSON.parse(several.stdout)), names.map(fixturePath));

  const dir = scratch(t);
  const covered = await sonitagCli('read', '--all', fixturePath('mutagen_v24.mp3'), '--cover-out', dir.path('front.png'));
  assert.equal(covered.code, 0, covered.stderr);
  assert.deepEqual(readFileSync(dir.path('front.png')), fixture('cover.png'));
  assert.deepEqual(JSON.parse(covered.stdout).common.image,
    { mimeType: 'image/png', size: fixture('cover.png').length, description: 'Front', file: dir.path('front.png') });
  assert.equal(JSON.parse(covered.stdout).container, 'MP3');
});

test('read of several files maps each to its record and reports the ones that fail', async (t) => {
  const dir = scratch(t);
  const missing = dir.path('missing.mp3');
  const notAudio = dir.write('notes.mp3', Buffer.from('not an audio file'));
  const good = [fixturePath('mutagen_v24.mp3'), fixturePath('vorbis_oggenc.ogg')];
  const run = await sonitagCli('read', good[0], missing, notAudio, good[1]);
  assert.equal(run.code, 1);
  const printed = JSON.parse(run.stdout);
  assert.deepEqual(Object.keys(printed), good);
  assert.equal(printed[good[1]].title, 'Oggenc Title');
  assert.deepEqual(run.stderr.split('\n'), [
    `${missing}: Failed to open file: No such file or directory (os error 2) (ENOENT)`,
    `${notAudio}: Failed to read audio file (UNKNOWN_FORMAT)`,
    '',
  ]);
});

test('read --cover-out writes the cover to a file, or into a folder for several files', async (t) => {
  const dir = scratch(t);
  const one = await sonitagCli('read', fixturePath('mutagen_v24.mp3'), '--cover-out', dir.path('front.png'));
  assert.equal(one.code, 0, one.stderr);
  assert.deepEqual(readFileSync(dir.path('front.png')), fixture('cover.png'));
  assert.equal(JSON.parse(one.stdout).image.file, dir.path('front.png'));

  const covers = dir.path('covers');
  const files = ['mutagen_v24.mp3', 'flac_mutagen.flac', 'plain.mp3'].map(fixturePath);
  const several = await sonitagCli('read', ...files, '--cover-out', covers);
  assert.equal(several.code, 0, several.stderr);
  // plain.mp3 has no cover: nothing is written for it, its record has no image, and stderr says so.
  assert.deepEqual(readdirSync(covers).sort(), ['flac_mutagen.png', 'mutagen_v24.png']);
  assert.deepEqual(readFileSync(`${covers}/flac_mutagen.png`), fixture('cover.png'));
  assert.equal(JSON.parse(several.stdout)[files[2]].image, undefined);
  assert.equal(several.stderr, `${files[2]}: has no cover; nothing written\nno cover in 1 of 3 files read\n`);

  // A file that fails is a failure, not a file without a cover.
  const missing = dir.path('missing.mp3');
  const bare = await sonitagCli('read', files[2], missing, '--cover-out', dir.path('bare.png'));
  assert.equal(bare.code, 1);
  assert.deepEqual(bare.stderr.split('\n'), [
    `${files[2]}: has no cover; nothing written`,
    `${missing}: Failed to open file: No such file or directory (os error 2) (ENOENT)`,
    'no cover in 1 of 1 file read',
    '',
  ]);
});

const terminalOnly = { skip: !hasScript() && 'no script(1) to run a terminal' };
const onTerminal = (...args) => screen(inTerminal([process.execPath, cli, 'read', ...args]).raw);

test('read on a terminal prints each record as fields and values; --json prints the JSON', terminalOnly, async () => {
  const mp3 = fixturePath('mutagen_v24.mp3');
  assert.deepEqual(onTerminal(mp3), [
    'title         Mutagen Title \u00e9',
    'artists       Artist One; Artist Two',
    'album         Mutagen Album',
    'year          1999',
    'genre         Rock',
    'track         3/12',
    'albumArtists  Album Artist',
    'comment       A comment',
    'disc          1/2',
    'image',
    '  mimeType     image/png',
    '  size         101',
    '  description  Front',
  ]);
  const several = onTerminal(mp3, fixturePath('plain.mp3'));
  assert.deepEqual(several.slice(0, 2), [mp3, '  title         Mutagen Title \u00e9']);
  assert.deepEqual(several.slice(-3), ['', fixturePath('plain.mp3'), '  (no fields)']);

  const all = onTerminal('--all', mp3);
  assert.deepEqual(all.slice(0, 3), ['container  MP3', 'codec      MP3', 'audio']);
  assert.ok(all.includes('  ID3v2.4 (primary)'), all.join('\n'));
  assert.ok(all.includes('      COMM  A comment (language eng, description "")'), all.join('\n'));
  assert.ok(all.includes('      2  225 bytes (kind 4, mimeType image/jpeg, description Back)'), all.join('\n'));

  const piped = await sonitagCli('read', mp3);
  assert.deepEqual(onTerminal(mp3, '--json'), piped.stdout.trimEnd().split('\n'));
});

// Tag texts are the file's: an escape sequence in one would recolour or move about the terminal.
test('read on a terminal shows the control characters of a tag as harmless characters', terminalOnly, async (t) => {
  const file = scratch(t).copy('plain.mp3');
  await sonitag.writeTags(file, { title: 'red\x1b[31m\x07 \u202eevil', comment: 'line one\nline two' });
  const { raw } = inTerminal([process.execPath, cli, 'read', file]);
  assert.ok(!raw.includes('\x1b[31m') && !raw.includes('\x07') && !raw.includes('\u202e'), JSON.stringify(raw));
  assert.deepEqual(screen(raw).slice(0, 1), ['title    red\ufffd[31m\ufffd \ufffdevil']);
  assert.ok(screen(raw).includes('comment  line one line two'), screen(raw).join('\n'));
});
