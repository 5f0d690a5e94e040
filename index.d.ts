/// <reference types="node" />

/** A number and a count, such as track 3 of 12. */
export interface ApiPosition {
  no?: number;
  of?: number;
}

/** An embedded picture. */
export interface ApiImage {
  data: Buffer;
  mimeType?: string;
  description?: string;
}

/**
 * The tag fields of one audio file. An absent field is left out when read and leaves the file's
 * items for it alone when written.
 */
export interface ApiAudioTags {
  title?: string;
  artists?: string[];
  album?: string;
  year?: number;
  genre?: string;
  track?: ApiPosition;
  albumArtists?: string[];
  comment?: string;
  disc?: ApiPosition;
  image?: ApiImage;
}

/** Reads the tags of the audio file at `path`. */
export function readTags(path: string): Promise<ApiAudioTags>;
/** Reads the tags of a whole audio file held in `buffer`. */
export function readTagsFromBuffer(buffer: Buffer): Promise<ApiAudioTags>;
/** Writes the present fields of `tags` into the audio file at `path`. */
export function writeTags(path: string, tags: ApiAudioTags): Promise<void>;
/** Resolves with a new Buffer holding the audio file of `buffer` with `tags` written. */
export function writeTagsToBuffer(buffer: Buffer, tags: ApiAudioTags): Promise<Buffer>;
/** Empties the primary tag of the audio file at `path`. */
export function clearTags(path: string): Promise<void>;
/** Resolves with a new Buffer holding the audio file of `buffer` with its primary tag emptied. */
export function clearTagsToBuffer(buffer: Buffer): Promise<Buffer>;
/** Resolves with the front cover's bytes, or null when the file has none. */
export function readCoverImageFromBuffer(buffer: Buffer): Promise<Buffer | null>;
/** Resolves with a new Buffer holding the audio file of `buffer` with `image` as its front cover. */
export function writeCoverImageToBuffer(buffer: Buffer, image: Buffer): Promise<Buffer>;
/** Resolves with the front cover's bytes of the audio file at `path`, or null when it has none. */
export function readCoverImageFromFile(path: string): Promise<Buffer | null>;
/** Makes `image` the front cover of the audio file at `path`. */
export function writeCoverImageToFile(path: string, image: Buffer): Promise<void>;
