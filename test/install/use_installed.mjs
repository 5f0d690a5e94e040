// Run by the node of the platform under test, from a project that installed the packed tarball:
// require and import load the prebuild for that platform and nothing else, and a tag written
// through one is read back through the other, on a copy of a sample the package ships.
import assert from 'node:assert/strict';
import { copyFileSync, existsSync, realpathSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';

const platform = process.argv[2];
assert.equal(`${process.platform}-${process.arch}`, platform);

const require = createRequire(import.meta.url);
const cjs = require('sonitag');
const esm = await import('sonitag');
const dir = realpathSync(dirname(require.resolve('sonitag')));
assert.ok(!existsSync(join(dir, 'build')), 'the install built the add-on');
const addons = Object.keys(require.cache).filter((file) => file.endsWith('.node')).map((file) => realpathSync(file));
assert.deepEqual(addons, [join(dir, 'prebuilds', platform, 'sonitag.node')]);

copyFileSync(join(dir, 'samples', 'mpeg.mp3'), 'song.mp3');
assert.notEqual((await esm.readTags('song.mp3')).title, 'Installed');
await cjs.writeTags('song.mp3', { title: 'Installed', track: { no: 7 } });
const tags = await esm.readTags('song.mp3');
assert.equal(tags.title, 'Installed');
assert.equal(tags.track.no, 7);
console.log(`${platform}: ${addons[0]}`);
