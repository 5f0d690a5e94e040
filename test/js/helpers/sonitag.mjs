// The package entry and the add-on itself, loaded the way a CommonJS caller loads them.
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);

export const packageEntryPath = fileURLToPath(new URL('../../../index.js', import.meta.url));
export const addonPath = fileURLToPath(new URL('../../../build/Release/sonitag.node', import.meta.url));

export const sonitag = require(packageEntryPath);
export const addon = require(addonPath);

export const exportOrder = [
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
];

// Bytes that no container kind starts with: every operation on them fails.
export const notAudio = () => Buffer.from('not an audio file');

export default sonitag;
