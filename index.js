'use strict';

// The native add-on: ten Promise-returning functions that read, write and clear the metadata
// tags of audio files, readMetadata, which reads everything the file says, and writeMetadata,
// which writes any of it; each in a path form and a Buffer form; recover, which finishes or
// removes what killed saves left; `containers`, the container kinds it reads; and `fields`, the
// common fields it reads and writes. addon.js finds the add-on for this machine: built here, or
// prebuilt for the platform.
const native = require('./addon.js').loadAddon();

module.exports = {
  readTags: native.readTags,
  readTagsFromBuffer: native.readTagsFromBuffer,
  writeTags: native.writeTags,
  writeTagsToBuffer: native.writeTagsToBuffer,
  clearTags: native.clearTags,
  clearTagsToBuffer: native.clearTagsToBuffer,
  readCoverImageFromBuffer: native.readCoverImageFromBuffer,
  writeCoverImageToBuffer: native.writeCoverImageToBuffer,
  readCoverImageFromFile: native.readCoverImageFromFile,
  writeCoverImageToFile: native.writeCoverImageToFile,
  readMetadata: native.readMetadata,
  readMetadataFromBuffer: native.readMetadataFromBuffer,
  writeMetadata: native.writeMetadata,
  writeMetadataToBuffer: native.writeMetadataToBuffer,
  recover: native.recover,
  containers: native.containers,
  fields: native.fields,
};
