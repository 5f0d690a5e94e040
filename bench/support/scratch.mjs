// Files the runs make under the scratch folder: lists of files for the tasks and the limits
// binary, and fresh copies for the writers.
import { closeSync, copyFileSync, fdatasyncSync, mkdirSync, openSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { scratchDir } from './paths.mjs';

// A list as JSON for task.mjs and as "kind<TAB>path" lines for the limits binary.
export function listFile(name, files, cover) {
  const path = join(scratchDir, `${name}.json`);
  writeFileSync(path, JSON.stringify({ files, cover }));
  const text = join(scratchDir, `${name}.txt`);
  writeFileSync(text, files.map((f) => `${f.kind}\t${f.path}`).join('\n') + '\n');
  return { json: path, text };
}

// Fresh copies of `files` in a folder of their own, so every writer starts from the same bytes.
// They are written back before they are returned, so that writing them back is not part of a
// timed save that syncs.
export function freshCopies(files, tag) {
  const dir = join(scratchDir, tag);
  rmSync(dir, { recursive: true, force: true });
  mkdirSync(dir, { recursive: true });
  return files.map((file, i) => {
    const path = join(dir, `${i}.${file.path.split('.').pop()}`);
    copyFileSync(file.path, path);
    const fd = openSync(path, 'r');
    fdatasyncSync(fd);
    closeSync(fd);
    return { ...file, path };
  });
}
