/// <reference types="node" />

// A field set to `undefined` counts as absent, so every optional field accepts it (also under
// `exactOptionalPropertyTypes`).

/** A number and a count, such as track 3 of 12: whole numbers from 0 to 4294967295. */
export interface ApiPosition {
  no?: number | undefined;
  of?: number | undefined;
}

/** An embedded picture. Read pictures hold a `Buffer`; a written one may hold any `Uint8Array`. */
export interface ApiImage<Data extends Uint8Array = Buffer> {
  data: Data;
  mimeType?: string | undefined;
  description?: string | undefined;
}

/**
 * The tag fields of one audio file. An absent field is left out when read and leaves the file's
 * items for it alone when written.
 */
export interface ApiAudioTags<Data extends Uint8Array = Buffer> {
  title?: string | undefined;
  artists?: string[] | undefined;
  album?: string | undefined;
  /** A whole number from 0 to 4294967295. */
  year?: number | undefined;
  genre?: string | undefined;
  track?: ApiPosition | undefined;
  albumArtists?: string[] | undefined;
  comment?: string | undefined;
  disc?: ApiPosition | undefined;
  image?: ApiImage<Data> | undefined;
}

/** The fields a write takes: a cover's data may be a `Buffer` or any `Uint8Array`. */
export type ApiAudioTagsInput = ApiAudioTags<Buffer | Uint8Array>;

/**
 * What every function throws for a wrong argument and rejects with when its operation fails: an
 * Error whose `code` names the Node-API status (`StringExpected`, `InvalidArg`, `NumberExpected`,
 * `GenericFailure`, ...) and whose `message` says what failed.
 */
export interface SonitagError extends Error {
  code: string;
  message: string;
  /** The error that led to this one, where there was one. */
  cause?: SonitagError | undefined;
}

/** Reads the tags of the audio file at `path`. */
export function readTags(path: string): Promise<ApiAudioTags>;
/** Reads the tags of a whole audio file held in `buffer`. */
export function readTagsFromBuffer(buffer: Buffer | Uint8Array): Promise<ApiAudioTags>;
/** Writes the present fields of `tags` into the audio file at `path`. */
export function writeTags(path: string, tags: ApiAudioTagsInput): Promise<void>;
/** Resolves with a new Buffer holding the audio file of `buffer` with `tags` written. */
export function writeTagsToBuffer(buffer: Buffer | Uint8Array, tags: ApiAudioTagsInput): Promise<Buffer>;
/** Empties the primary tag of the audio file at `path`. */
export function clearTags(path: string): Promise<void>;
/** Resolves with a new Buffer holding the audio file of `buffer` with its primary tag emptied. */
export function clearTagsToBuffer(buffer: Buffer | Uint8Array): Promise<Buffer>;
/** Resolves with the front cover's bytes, or null when the file has none. */
export function readCoverImageFromBuffer(buffer: Buffer | Uint8Array): Promise<Buffer | null>;
/** Resolves with a new Buffer holding the audio file of `buffer` with `image` as its front cover. */
export function writeCoverImageToBuffer(buffer: Buffer | Uint8Array, image: Buffer | Uint8Array): Promise<Buffer>;
/** Resolves with the front cover's bytes of the audio file at `path`, or null when it has none. */
export function readCoverImageFromFile(path: string): Promise<Buffer | null>;
/** Makes `image` the front cover of the audio file at `path`. */
export function writeCoverImageToFile(path: string, image: Buffer | Uint8Array): Promise<void>;
