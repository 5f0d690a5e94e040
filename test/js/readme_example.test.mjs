// The README's example runs as written, on a copy of a fixture.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { fixture, scratch } from './helpers/files.mjs';

test('the usage example of the README', (t) => {
  const readme = readFileSync(new URL('../../README.md', import.meta.url), 'utf8');
  const example = readme.split('## Usage')[1].match(/```js\n([\s\S]*?)```/)[1];
  const dir = scratch(t);
  dir.copy('mutagen_v24.mp3', 'song.mp3');
  dir.copy('cover.jpg');
  dir.copy('cover.png');
  const packagePath = fileURLToPath(new URL('../../index.js', import.meta.url));
  const script = example.replace("require('sonitag')", `require(${JSON.stringify(packagePath)})`);
  const run = spawnSync(process.execPath, ['-e', script], { cwd: dir.path(''), encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  assert.match(run.stdout, /title: 'Mutagen Title/);
  const sizes = `${fixture('cover.jpg').length} ${fixture('cover.png').length}`;
  assert.ok(run.stdout.endsWith(`Mutagen Title \u00e9 ${sizes}\n`), run.stdout);
});

test('the readMetadata example of the README', (t) => {
  const readme = readFileSync(new URL('../../README.md', import.meta.url), 'utf8');
  const example = readme.split('### readMetadata(path)')[1].match(/```js\n([\s\S]*?)```/)[1];
  const dir = scratch(t);
  dir.copy('mutagen_v24.mp3', 'song.mp3');
  const packagePath = fileURLToPath(new URL('../../index.js', import.meta.url));
  const script = example.replace("require('sonitag')", `require(${JSON.stringify(packagePath)})`);
  const run = spawnSync(process.execPath, ['-e', script], { cwd: dir.path(''), encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  const [properties, tag, common] = run.stdout.trimEnd().split('\n');
  assert.equal(properties, 'MP3 MP3 504 8000 1');
  assert.match(tag, /^ID3v2\.4 true TIT2,TPE1,TRCK,TALB,.*,UFID,GEOB 2$/);
  assert.equal(common, 'Mutagen Title \u00e9 1999-04-12 undefined undefined');
});
