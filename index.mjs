// The package entry for ES modules: the same functions and container list as the CommonJS entry,
// from the one loaded add-on, so `import` and `require` callers share it.
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const sonitag = require('./index.js');

export const {
  readTags,
  readTagsFromBuffer,
  writeTags,
  writeTagsToBuffer,
  clearTags,
  clearTagsToBuffer,
  readCoverImageFromBuffer,
  writeCoverImageToBuffer,
  readCoverImageFromFile,
  writeCoverImageToFile,
  readMetadata,
  readMetadataFromBuffer,
  writeMetadata,
  writeMetadataToBuffer,
  recover,
  containers,
  fields,
} = sonitag;

export default sonitag;
