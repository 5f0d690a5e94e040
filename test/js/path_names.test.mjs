// Files and directories named beyond ASCII: a path stays UTF-8 up to the system call, which on
// Windows takes UTF-16, surrogate pairs included. Every path function, and the file replaced by a
// save, must find the same file under the same name.
import assert from 'node:assert/strict';
import { mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { fixture, scratch } from './helpers/files.mjs';
import { sonitag } from './helpers/sonitag.mjs';

// [what, directories, file name]
const paths = [
  ['spaces and dots', ['dírectory ♫'], 'a b. c.mp3'],
  ['Latin letters with accents', ['dírectory ♫'], 'Ünïcødé café.mp3'],
  ['Japanese', ['音楽'], '音楽ファイル.mp3'],
  ['characters outside the BMP', ['𝄞 notes'], '🎵 song 𝄞.mp3'],
  ['Arabic script, written right to left', ['موسيقى'], 'موسيقى.mp3'],
  // Past the 260 characters that Windows takes without its long form of a path.
  ['more than 260 characters', ['d'.repeat(120), 'é'.repeat(100)], `${'n'.repeat(100)}.mp3`],
];

for (const [what, directories, name] of paths) {
  test(`a file whose path has ${what}`, async (t) => {
    const dir = join(scratch(t).path(''), ...directories);
    mkdirSync(dir, { recursive: true });
    const path = join(dir, name);
    writeFileSync(path, fixture('plain.mp3'));
    const cover = fixture('cover.png');
    // Long enough that the tag outgrows its room and the audio moves: the save replaces the file.
    const title = `${name} `.repeat(400);

    await sonitag.writeTags(path, { title });
    assert.equal((await sonitag.readTags(path)).title, title);
    await sonitag.writeCoverImageToFile(path, cover);
    assert.deepEqual(await sonitag.readCoverImageFromFile(path), cover);
    await sonitag.clearTags(path);
    assert.equal((await sonitag.readTags(path)).title, undefined);
    assert.deepEqual(readdirSync(dir), [name], 'the saves leave no other file beside it');

    await assert.rejects(sonitag.readTags(join(dir, `not ${name}`)), {
      message: 'Failed to open file: No such file or directory (os error 2)',
    });
  });
}
