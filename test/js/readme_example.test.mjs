// The README's example runs as written, on a copy of a fixture.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { fixture, scratch } from './helpers/files.mjs';

const readme = () => readFileSync(new URL('../../README.md', import.meta.url), 'utf8');

// Runs an example of the README in a scratch folder that holds the fixtures named in `copies`
// (fixture -> name), and gives what it printed.
function runExample(t, example, copies) {
  const dir = scratch(t);
  for (const [from, to] of Object.entries(copies)) dir.copy(from, to);
  const packagePath = fileURLToPath(new URL('../../index.js', import.meta.url));
  const script = example.replace("require('sonitag')", `require(${JSON.stringify(packagePath)})`);
  const run = spawnSync(process.execPath, ['-e', script], { cwd: dir.path(''), encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  return run.stdout;
}

test('the usage example of the README runs on a copy of the shipped sample', (t) => {
  const example = readme().split('## Usage')[1].match(/```js\n([\s\S]*?)```/)[1];
  const samples = new URL('../../samples/', import.meta.url);
  const before = readFileSync(new URL('mpeg.mp3', samples));
  const dir = scratch(t);
  const packagePath = fileURLToPath(new URL('../../index.js', import.meta.url));
  const script = example.replaceAll("('sonitag')", `(${JSON.stringify(packagePath)})`);
  const run = spawnSync(process.execPath, ['-e', script], { cwd: dir.path(''), encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  assert.match(run.stdout, /title: 'Mutagen Title/);
  const covers = ['cover.jpg', 'cover.png'].map((name) => readFileSync(new URL(name, samples)));
  assert.ok(run.stdout.endsWith(`Mutagen Title \u00e9 ${covers[0].length} ${covers[1].length}\n`), run.stdout);
  // The copy changed; the sample did not.
  assert.deepEqual(readFileSync(new URL('mpeg.mp3', samples)), before);
  assert.notDeepEqual(readFileSync(dir.path('song.mp3')), before);
  assert.deepEqual(covers, [fixture('cover.jpg'), fixture('cover.png')]);
});

test('the readMetadata example of the README', (t) => {
  const example = readme().split('### readMetadata(path')[1].match(/```js\n([\s\S]*?)```/)[1];
  const [properties, tag, common] = runExample(t, example, { 'mutagen_v24.mp3': 'song.mp3' }).trimEnd().split('\n');
  assert.equal(properties, 'MP3 MP3 504 8000 1');
  assert.match(tag, /^ID3v2\.4 true TIT2,TPE1,TRCK,TALB,.*,UFID,GEOB 2$/);
  assert.equal(common, 'Mutagen Title \u00e9 1999-04-12 undefined undefined');
});

test('the example of readMetadata\'s options', (t) => {
  const example = readme().split('### readMetadata(path')[1].match(/```js\n[\s\S]*?```[\s\S]*?```js\n([\s\S]*?)```/)[1];
  const stdout = runExample(t, example, { 'mutagen_v24.mp3': 'song.mp3', 'durations/ffmpeg_adts.aac': 'stream.aac' });
  // Each line as the comment beside its console.log says.
  const said = [...example.matchAll(/console\.log\(.*\); \/\/ (.*)/g)].map((match) => match[1]);
  assert.deepEqual(stdout.trimEnd().split('\n'), said);
});

test('the writeMetadata example of the README', (t) => {
  const example = readme().split('### writeMetadata(path')[1].match(/```js\n([\s\S]*?)```/)[1];
  const copies = { 'mutagen_v24.mp3': 'song.mp3', 'cover.png': 'front.png', 'cover_big.png': 'back.png' };
  assert.equal(runExample(t, example, copies), "[ 'Earth, Wind & Fire' ] 3 126 undefined ID3v2.3\n");
});
