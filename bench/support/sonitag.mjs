// The sonitag build under measure: the package in the directory that SONITAG_DIR names, so that
// the save checks can compare two builds in one run; by default the package this folder sits in.
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

export const packageDir = process.env.SONITAG_DIR ?? fileURLToPath(new URL('../../', import.meta.url));

export const {
  readTags, readTagsFromBuffer, readMetadata, writeMetadata, writeTags, writeTagsToBuffer, writeCoverImageToFile,
} = await import(pathToFileURL(join(packageDir, 'index.mjs')).href);
