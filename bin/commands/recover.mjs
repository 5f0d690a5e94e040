// sonitag recover PATH...
import { readdir, stat } from 'node:fs/promises';
import { join } from 'node:path';

import { recover } from '../../index.mjs';
import { EXIT_FILE_FAILED, EXIT_OK, UsageError, reportFailure } from '../support/report.mjs';

export const options = {};

// A folder and the folders under it, links to folders not followed.
async function folders(root) {
  const found = [root];
  for (let next = 0; next < found.length; ++next) {
    let entries;
    try {
      entries = await readdir(found[next], { withFileTypes: true });
    } catch {
      continue;  // recover reports the folder it cannot read
    }
    for (const entry of entries) {
      if (entry.isDirectory()) found.push(join(found[next], entry.name));
    }
  }
  return found;
}

function describe({ action, path, file }) {
  if (action === 'finished') return `finished the interrupted save of ${file} (record ${path})`;
  return file ? `removed ${path}, left by a save of ${file}` : `removed ${path}`;
}

export async function run(paths) {
  if (paths.length === 0) throw new UsageError('recover needs at least one PATH');
  let failed = false;
  let done = 0;
  for (const path of paths) {
    let targets = [path];
    try {
      if ((await stat(path)).isDirectory()) targets = await folders(path);
    } catch {
      // recover reports the path it cannot open
    }
    for (const target of targets) {
      try {
        for (const recovered of await recover(target)) {
          process.stdout.write(`${describe(recovered)}\n`);
          ++done;
        }
      } catch (error) {
        reportFailure(target, error);
        failed = true;
      }
    }
  }
  if (done === 0 && !failed) process.stdout.write('nothing to recover\n');
  return failed ? EXIT_FILE_FAILED : EXIT_OK;
}
