// The list of container kinds the add-on exports, and the places that take their names and
// extensions from it: readMetadata, the types, the README's table of containers, the CLI's scan
// and help.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { extname } from 'node:path';
import { fileURLToPath } from 'node:url';

import { fixturePath, fixturesDir } from './helpers/files.mjs';
import { runNode } from './helpers/run_node.mjs';
import { sonitag } from './helpers/sonitag.mjs';
import { audioExtensions, isAudioName } from '../../bin/support/walk.mjs';

const packageDir = fileURLToPath(new URL('../../', import.meta.url));
const { containers } = sonitag;
const names = containers.map((container) => container.name);

test('the list is frozen, and every extension is a lower-case ending of one kind alone', () => {
  assert.ok(Object.isFrozen(containers));
  assert.equal(names.length, 14);
  assert.equal(new Set(names).size, names.length);
  const extensions = containers.flatMap((container) => container.extensions);
  assert.equal(new Set(extensions).size, extensions.length);
  for (const container of containers) {
    assert.ok(Object.isFrozen(container) && Object.isFrozen(container.extensions), container.name);
    assert.deepEqual(Object.keys(container), ['name', 'extensions']);
    for (const extension of container.extensions) assert.match(extension, /^\.[a-z0-9+]+$/, container.name);
  }
  assert.throws(() => { containers[0].name = 'X'; }, TypeError);
});

test('every fixture named with a listed extension reads as the kind that lists it', async () => {
  const kindOf = new Map(containers.flatMap((container) => container.extensions.map((e) => [e, container.name])));
  const fixtures = readdirSync(fixturesDir).filter((name) => kindOf.has(extname(name)));
  assert.ok(fixtures.length > 0);
  for (const name of fixtures) {
    const { container } = await sonitag.readMetadata(fixturePath(name)).catch(() => ({}));
    // Damaged fixtures read as nothing; the others as their kind.
    if (container !== undefined) assert.equal(container, kindOf.get(extname(name)), name);
  }
});

test('the types name the same containers, in the same order', () => {
  const types = readFileSync(`${packageDir}index.d.ts`, 'utf8');
  const union = types.match(/export type ContainerName =([^;]*);/);
  assert.ok(union, 'index.d.ts declares ContainerName');
  const typed = [...union[1].matchAll(/\| (['"])(.*?)\1/g)].map((match) => match[2]);
  assert.deepEqual(typed, names);
});

test("the README's table of containers has a row for each, with its extensions", () => {
  const readme = readFileSync(`${packageDir}README.md`, 'utf8');
  const start = readme.indexOf('## Containers and where their tags live');
  const section = readme.slice(start, readme.indexOf('\n## ', start));
  const rows = section.split('\n').filter((line) => line.startsWith('| ')).slice(1)
    .map((line) => line.split(' | ').map((cell) => cell.replace(/^\| /, '')));
  assert.equal(rows.length, containers.length);
  for (const container of containers) {
    // "MP3 (MPEG 1, 2, 2.5)", "MP4, M4A (...)": the name, then a space or a comma.
    const row = rows.find(([first]) => first.startsWith(container.name) && /^([ ,]|$)/.test(first.slice(container.name.length)));
    assert.ok(row, container.name);
    assert.deepEqual(row[1].split(', '), container.extensions.map((extension) => `\`${extension}\``), container.name);
  }
});

test('the scan reads the names with the listed extensions, in any case, and no others', () => {
  assert.deepEqual([...audioExtensions].sort(), containers.flatMap((container) => container.extensions).sort());
  assert.ok(isAudioName('Song.MP3') && isAudioName('a.b.wv') && isAudioName('x.mp+'));
  assert.ok(!isAudioName('cover.jpg') && !isAudioName('mp3') && !isAudioName('list.m3u'));
});

test('the help names every container', async () => {
  const run = await runNode([`${packageDir}bin/sonitag.mjs`, '--help']);
  assert.equal(run.code, 0);
  const text = run.stdout.replace(/\n/g, ' ');
  for (const name of names) assert.ok(text.includes(name), name);
});
