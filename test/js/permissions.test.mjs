// Every path function on files and directories the process may not write, read or search, run
// as an unprivileged user (root ignores permission bits): each fails with its open or write
// message and the system's text, and leaves the file as it was.
import assert from 'node:assert/strict';
import { chmodSync, readFileSync } from 'node:fs';
import { dirname } from 'node:path';
import { describe, test } from 'node:test';

import { fixture, scratch } from './helpers/files.mjs';
import { packageEntryPath } from './helpers/sonitag.mjs';
import { runUnprivileged, unprivilegedOptions as options } from './helpers/unprivileged.mjs';

const EACCES = 'Permission denied (os error 13)';

// Runs the path functions one after another on each path, unprivileged, and gives back how each
// call settled.
function settleAsUnprivileged(paths) {
  const script = `
    const sonitag = require(${JSON.stringify(packageEntryPath)});
    const cover = Buffer.from([0xff, 0xd8, 0xff, 0xe0, 0, 0x10]);
    const calls = [
      (p) => sonitag.readTags(p),
      (p) => sonitag.readCoverImageFromFile(p),
      (p) => sonitag.writeTags(p, { title: 'T' }),
      (p) => sonitag.clearTags(p),
      (p) => sonitag.writeCoverImageToFile(p, cover),
      (p) => sonitag.readMetadata(p),
    ];
    (async () => {
      const out = [];
      for (const path of ${JSON.stringify(paths)}) {
        const row = [];
        for (const call of calls) row.push(await call(path).then(() => 'ok', (e) => e.message));
        out.push(row);
      }
      console.log(JSON.stringify(out));
    })();`;
  return JSON.parse(runUnprivileged(script));
}

describe('permissions', () => {
  // { name, file mode, directory mode, messages of readTags, readCoverImageFromFile, writeTags,
  //   clearTags, writeCoverImageToFile, readMetadata }
  const denied = `Failed to open file: ${EACCES}`;
  const rows = [
    ['read-only file', 0o444, 0o755, ['ok', 'ok', denied, denied, `Failed to write file: ${EACCES}`, 'ok']],
    ['read-only file in a read-only directory', 0o444, 0o555, ['ok', 'ok', denied, denied, `Failed to write file: ${EACCES}`, 'ok']],
    ['file that may not be read', 0o222, 0o755,
      [denied, `Failed to read file: ${EACCES}`, denied, denied, `Failed to read file: ${EACCES}`, denied]],
    ['file in a directory that may not be searched', 0o666, 0o644,
      [denied, `Failed to read file: ${EACCES}`, denied, denied, `Failed to read file: ${EACCES}`, denied]],
  ];

  test('files that cannot be changed give the open and write messages and stay unchanged', options, (t) => {
    const paths = rows.map(([name, fileMode, dirMode]) => {
      const dir = scratch(t);
      const path = dir.copy('mutagen_v24.mp3');
      chmodSync(path, fileMode);
      chmodSync(dirname(path), dirMode);
      return path;
    });
    let settled;
    try {
      settled = settleAsUnprivileged(paths);
    } finally {
      // Modes back, so that the files can be compared and the directories removed.
      for (const path of paths) {
        chmodSync(dirname(path), 0o755);
        chmodSync(path, 0o644);
      }
    }
    for (const [i, [name, , , expected]] of rows.entries()) {
      assert.deepEqual(settled[i], expected, name);
      assert.deepEqual(readFileSync(paths[i]), fixture('mutagen_v24.mp3'), `${name}: the file changed`);
    }
  });

  // A save that cannot put a new file beside the old one changes the file in place.
  test('a writable file in a read-only directory is saved in place', options, (t) => {
    const dir = scratch(t);
    const path = dir.copy('mutagen_v24.mp3');
    chmodSync(path, 0o666);
    chmodSync(dirname(path), 0o555);
    let settled;
    try {
      settled = settleAsUnprivileged([path]);
    } finally {
      chmodSync(dirname(path), 0o755);
    }
    assert.deepEqual(settled, [['ok', 'ok', 'ok', 'ok', 'ok', 'ok']]);
    assert.notDeepEqual(readFileSync(path), fixture('mutagen_v24.mp3'));
  });
});
