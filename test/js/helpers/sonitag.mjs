// The package entry and the add-on itself, loaded the way a CommonJS caller loads them.
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);

export const packageEntryPath = fileURLToPath(new URL('../../../index.js', import.meta.url));
// The add-on file the package loads: the one built here, or the prebuild for this machine.
export const addonPath = require('../../../addon.js').addonPath();

export const sonitag = require(packageEntryPath);
export const addon = require(addonPath);

// The exported functions, in the order in which they are defined.
export const functionOrder = [
  'readTags',
  'readTagsFromBuffer',
  'writeTags',
  'writeTagsToBuffer',
  'clearTags',
  'clearTagsToBuffer',
  'readCoverImageFromBuffer',
  'writeCoverImageToBuffer',
  'readCoverImageFromFile',
  'writeCoverImageToFile',
  'readMetadata',
  'readMetadataFromBuffer',
  'writeMetadata',
  'writeMetadataToBuffer',
  'recover',
];
// Everything on the exports object: the functions, then the list of container kinds and the
// list of common fields.
export const exportOrder = [...functionOrder, 'containers', 'fields'];

// Bytes that no container kind starts with: every operation on them fails.
export const notAudio = () => Buffer.from('not an audio file');

export default sonitag;
