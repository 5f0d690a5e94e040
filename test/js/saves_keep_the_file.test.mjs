// What every kind of save keeps of the file besides its audio: a symbolic link stays a link to
// it, hard links keep sharing it, and its permission bits, owner and group stay as they were.
// Saves are in place (a title of the same length into a file sonitag saved before), by a new
// file renamed over the old one (a longer title moves the audio), or, where a new file could not
// keep all that, in place after all.
import assert from 'node:assert/strict';
import { chmodSync, chownSync, linkSync, lstatSync, readFileSync, readlinkSync, statSync, symlinkSync } from 'node:fs';
import { dirname } from 'node:path';
import { describe, test } from 'node:test';

import { scratch } from './helpers/files.mjs';
import { packageEntryPath, sonitag } from './helpers/sonitag.mjs';
import { runUnprivileged, runningAsRoot, unprivilegedId, unprivilegedOptions } from './helpers/unprivileged.mjs';

const fixtureName = 'mutagen_v24.mp3';

// A copy of the fixture saved once by sonitag, so that a title of the same length fits in place.
async function savedCopy(t) {
  const dir = scratch(t);
  const path = dir.copy(fixtureName, 'song.mp3');
  await sonitag.writeTags(path, { title: 'Before' });
  return { dir, path };
}

const saves = [
  ['in place', { title: 'Behind' }, true],
  ['by a new file', { title: 'A title long enough to move the audio of the file' }, false],
];

describe('saves keep the file', () => {
  for (const [kind, record, inPlace] of saves) {
    test(`${kind}: the inode ${inPlace ? 'stays' : 'is new'}, and a symbolic link stays a link`, async (t) => {
      const { dir, path } = await savedCopy(t);
      const link = dir.path('link.mp3');
      symlinkSync(path, link);
      const inode = statSync(path).ino;
      await sonitag.writeTags(link, record);
      assert.ok(lstatSync(link).isSymbolicLink());
      assert.equal(readlinkSync(link), path);
      assert.equal((await sonitag.readTags(path)).title, record.title);
      assert.equal(statSync(path).ino === inode, inPlace);
    });

    test(`${kind}: hard links keep sharing the file`, async (t) => {
      const { dir, path } = await savedCopy(t);
      const other = dir.path('other name.mp3');
      linkSync(path, other);
      await sonitag.writeTags(path, record);
      assert.equal(statSync(other).ino, statSync(path).ino);
      assert.deepEqual(readFileSync(other), readFileSync(path));
      assert.equal((await sonitag.readTags(other)).title, record.title);
    });

    test(`${kind}: permission bits, owner and group stay`, async (t) => {
      const { path } = await savedCopy(t);
      chmodSync(path, 0o604);
      if (runningAsRoot) chownSync(path, 65534, 65534);
      const before = statSync(path);
      await sonitag.writeTags(path, record);
      const after = statSync(path);
      assert.equal((await sonitag.readTags(path)).title, record.title);
      assert.deepEqual([after.mode, after.uid, after.gid], [before.mode, before.uid, before.gid]);
    });
  }

  // Someone who may write a file they do not own cannot give a new file its owner: the save goes
  // in place, and the owner stays.
  test("a file of another owner is saved in place by a user who may write it", unprivilegedOptions, async (t) => {
    if (!runningAsRoot) return t.skip('needs root to make a file of another owner');
    const { path } = await savedCopy(t);
    chmodSync(dirname(path), 0o777);
    chmodSync(path, 0o666);
    const inode = statSync(path).ino;
    const record = saves[1][1];
    const out = runUnprivileged(`
      require(${JSON.stringify(packageEntryPath)}).writeTags(${JSON.stringify(path)}, ${JSON.stringify(record)})
        .then(() => console.log('ok'), (e) => console.log(e.message));`);
    assert.equal(out, 'ok\n');
    const after = statSync(path);
    assert.deepEqual([after.ino, after.uid, after.gid], [inode, 0, 0]);
    assert.notEqual(unprivilegedId, 0);
    assert.equal((await sonitag.readTags(path)).title, record.title);
  });
});
