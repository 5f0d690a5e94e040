// The files under a folder, in a stable order, split into audio files (by name) and the others.
import { readdir, stat } from 'node:fs/promises';
import { extname, join } from 'node:path';

import { containers } from '../../index.mjs';

// Names that the scan reads: the endings the library lists for its container kinds. The library
// tells containers apart by content; the names only keep pictures, playlists and text files out
// of the scan.
export const audioExtensions = new Set(containers.flatMap((container) => container.extensions));

export function isAudioName(name) {
  return audioExtensions.has(extname(name).toLowerCase());
}

// Symbolic links to files are followed, links to folders are not, so a link loop ends the walk.
// `scanned` holds the audio files and the folders that cannot be listed (with their error), in path
// order: each folder's names sorted, a folder's contents where its name sorts. So a scan lists the
// same files in the same order every run.
export async function walk(root) {
  const scanned = [];
  const others = [];
  const visit = async (dir) => {
    let entries;
    try {
      entries = await readdir(dir, { withFileTypes: true });
    } catch (error) {
      scanned.push({ path: dir, error });
      return;
    }
    entries.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    for (const entry of entries) {
      const path = join(dir, entry.name);
      if (entry.isDirectory()) {
        await visit(path);
      } else if (entry.isFile() || (entry.isSymbolicLink() && (await isFileTarget(path)))) {
        if (isAudioName(entry.name)) scanned.push({ path });
        else others.push(path);
      } else {
        others.push(path);
      }
    }
  };
  await visit(root);
  return { scanned, others };
}

async function isFileTarget(path) {
  try {
    return (await stat(path)).isFile();
  } catch {
    return false;
  }
}
