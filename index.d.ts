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
  /**
   * The number of the picture's bytes, given only by `readMetadata` with `pictures: false`, which
   * leaves `data` out (see `MetadataWithoutPictureBytes`). Not read from a picture you write.
   */
  size?: number | undefined;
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
 * Why an operation failed: the name of the system's error where the operating system refused,
 * else the library's own reason.
 */
export type FailureReason =
  | 'ENOENT' | 'EACCES' | 'EPERM' | 'EISDIR' | 'ENOTDIR' | 'ELOOP' | 'ENAMETOOLONG' | 'EROFS'
  | 'ENOSPC' | 'EIO' | 'EBUSY' | 'EAGAIN' | 'EMFILE' | 'ENFILE' | 'EFBIG' | 'EINVAL' | 'EXDEV'
  | 'EEXIST' | 'ENXIO' | 'ENODEV' | 'ENOMEM' | 'ENOLCK' | 'ENOSYS'
  /** Another error of the operating system. */
  | 'OS_ERROR'
  /** A path holding a NUL character. */
  | 'INVALID_PATH'
  /** Content of no container kind sonitag knows. */
  | 'UNKNOWN_FORMAT'
  /** Tags or headers that cannot be read. */
  | 'DAMAGED'
  /** A tag, value or file larger than its format can hold. */
  | 'TOO_LARGE'
  /** What the format cannot store, or the file system cannot do. */
  | 'UNSUPPORTED'
  /** Another program changed the file while it was saved. */
  | 'CHANGED_DURING_SAVE'
  /** A killed save's change waits to be finished, and this user may not write the file. */
  | 'UNFINISHED_SAVE'
  /** No directory may hold the record that a write in place needs. */
  | 'NO_PLACE_FOR_RECORD'
  /** The process is exiting. */
  | 'EXITING'
  /** A fault inside sonitag. */
  | 'INTERNAL';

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
  /** Why the operation failed: on every rejection, never on an argument error. */
  reason?: FailureReason | undefined;
  /** Where the operating system refused: the negative of its error number, as Node's own errors. */
  errno?: number | undefined;
  /** Where the operating system refused: the call, such as "open", "pwrite" or "rename". */
  syscall?: string | undefined;
  /** Where the operating system refused: the path the operation was given. */
  path?: string | undefined;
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

/** What the stream headers say of the audio; the audio itself is never decoded. */
export interface AudioProperties {
  /** Whole milliseconds (rounded) of decoded audio, encoder delay and padding removed. */
  durationMs?: number;
  /** Average bits per second of the audio stream. */
  bitrate?: number;
  /** Hz. */
  sampleRate?: number;
  channels?: number;
  /**
   * Where the format has one: PCM and IEEE float (WAV, AIFF, MP4), the coded sample of A-law,
   * mu-law, IMA and Microsoft ADPCM, FLAC, ALAC, WavPack, Monkey's Audio, TTA, WMA Lossless.
   */
  bitsPerSample?: number;
  lossless: boolean;
  /**
   * False where the duration is an estimate (an MP3 without a frame count), where the headers
   * claim more audio than the file holds, and where there is no `durationMs`.
   */
  durationExact: boolean;
}

/** One item as its tag stores it: a text or bytes under the format's own key. */
export interface StoredItem {
  /** The native key: frame id, field name, atom or item key. */
  key: string;
  text?: string;
  data?: Buffer;
  /** Where the format has one (ID3v2 COMM and USLT). */
  language?: string;
  /** Where the format has one (ID3v2 COMM, TXXX, USLT and WXXX). */
  description?: string;
}

/** A picture as its tag stores it. */
export interface StoredPicture {
  /** The ID3v2 picture type number: 3 is the front cover. */
  kind: number;
  mimeType: string;
  description: string;
  /** The number of its bytes: given where `readMetadata` was called with `pictures: false`. */
  size?: number;
  /** Where the format stores them (FLAC and Vorbis comment pictures). */
  width?: number;
  height?: number;
  /** Its bytes; left out where `readMetadata` was called with `pictures: false`. */
  data?: Buffer;
}

/** One tag of the file. */
export interface StoredTag {
  format:
    | 'ID3v2.2'
    | 'ID3v2.3'
    | 'ID3v2.4'
    | 'ID3v1'
    | 'APEv1'
    | 'APEv2'
    | 'Vorbis comments'
    | 'MP4 item list'
    | 'RIFF INFO'
    | 'AIFF text'
    | 'ASF';
  /** Whether it is the tag readTags and writeTags read and write. */
  primary: boolean;
  /** In tag order. */
  items: StoredItem[];
  /** In tag order; an APE tag's `Cover Art (...)` items are its pictures. */
  pictures: StoredPicture[];
}

/** ReplayGain values as stored, such as "-6.50 dB" and "0.988553". */
export interface ReplayGain {
  trackGain?: string;
  trackPeak?: string;
  albumGain?: string;
  albumPeak?: string;
}

export interface MusicBrainzIds {
  recordingId?: string;
  trackId?: string;
  releaseId?: string;
  releaseGroupId?: string;
  artistIds?: string[];
  albumArtistIds?: string[];
}

/**
 * The fields of `readTags`' record and the further common fields; each from the primary tag, else
 * from the first other tag of the file that has it. The `image`'s `data` is the very Buffer of
 * the stored picture it was taken from.
 */
export interface CommonFields extends ApiAudioTags {
  composers?: string[];
  lyricists?: string[];
  conductor?: string;
  remixer?: string;
  lyrics?: string;
  bpm?: number;
  compilation?: boolean;
  grouping?: string;
  subtitle?: string;
  discSubtitle?: string;
  /** The full date as stored, such as "2004-03-14". */
  date?: string;
  originalDate?: string;
  label?: string;
  catalogNumber?: string;
  isrc?: string;
  copyright?: string;
  encodedBy?: string;
  titleSort?: string;
  artistSort?: string;
  albumSort?: string;
  albumArtistSort?: string;
  composerSort?: string;
  replayGain?: ReplayGain;
  musicBrainz?: MusicBrainzIds;
}

/** A container kind, by the name `readMetadata` gives it; in the order of `containers`. */
export type ContainerName =
  | 'AAC'
  | 'AIFF'
  | "Monkey's Audio"
  | 'FLAC'
  | 'MP3'
  | 'MP4'
  | 'Musepack'
  | 'Opus'
  | 'Ogg Vorbis'
  | 'Speex'
  | 'WAV'
  | 'WavPack'
  | 'True Audio'
  | 'ASF';

/**
 * A frame, block, item or atom that the read stepped over because it could not be decoded; the
 * rest of its tag was read. A save writes what was read and drops what was stepped over.
 */
export interface ReadWarning {
  /** What was wrong, such as "ID3v2: Frame `TALB` is empty". */
  text: string;
  /**
   * Where the skipped piece begins in the file; in bytes the file holds rearranged (an ID3v2 tag
   * unsynchronised as a whole, an Ogg packet over several pages), where that tag or packet begins.
   */
  offset: number;
}

/** Everything `readMetadata` reads from one audio file. */
export interface Metadata {
  container: ContainerName;
  /** The codec the headers name, such as "MP3", "AAC", "ALAC", "FLAC", "Vorbis" or "PCM". */
  codec?: string;
  audio: AudioProperties;
  /** Every tag of the file, in file order. */
  tags: StoredTag[];
  common: CommonFields;
  /** What the read stepped over, tag by tag in file order; empty for an undamaged file. */
  warnings: ReadWarning[];
}

/** What `readMetadata` is asked for besides what it always reads. A name it does not know throws. */
export interface MetadataOptions {
  /**
   * `false`: every picture, and the common image, without its bytes: `size` in place of `data`. No
   * picture bytes are read where the format stores pictures apart (FLAC PICTURE blocks), and none
   * are decoded or copied anywhere. Default `true`.
   */
  pictures?: boolean | undefined;
  /**
   * `'exact'`: where the headers give no exact length (MPEG audio without a Xing or VBRI header,
   * ADTS, chained and multiplexed Ogg, FLAC without a sample count), the stream is scanned for it,
   * and `durationExact` says so. Default `'headers'`: the headers alone, an estimate there.
   */
  duration?: 'headers' | 'exact' | undefined;
}

/** A picture that `readMetadata` with `pictures: false` describes without its bytes. */
export type DescribedPicture<Picture> = Omit<Picture, 'data'> & { size: number };

/** What `readMetadata` gives with `pictures: false`: every picture with its size, none with its bytes. */
export type MetadataWithoutPictureBytes = Omit<Metadata, 'tags' | 'common'> & {
  tags: (Omit<StoredTag, 'pictures'> & { pictures: DescribedPicture<StoredPicture>[] })[];
  common: Omit<CommonFields, 'image'> & { image?: DescribedPicture<ApiImage> };
};

/** Reads the audio properties, every tag and every picture of the audio file at `path`. */
export function readMetadata(path: string, options: MetadataOptions & { pictures: false }): Promise<MetadataWithoutPictureBytes>;
export function readMetadata(path: string, options?: MetadataOptions): Promise<Metadata>;
/** Reads the audio properties, every tag and every picture of a whole audio file held in `buffer`. */
export function readMetadataFromBuffer(
  buffer: Buffer | Uint8Array,
  options: MetadataOptions & { pictures: false },
): Promise<MetadataWithoutPictureBytes>;
export function readMetadataFromBuffer(buffer: Buffer | Uint8Array, options?: MetadataOptions): Promise<Metadata>;

/** A picture to store: its kind and image bytes, read back as a `StoredPicture`. */
export interface ApiPicture<Data extends Uint8Array = Buffer> {
  /** The ID3v2 picture type, a whole number from 0 to 255: 0 other, 3 front cover, 4 back cover, ... 20. */
  kind: number;
  data: Data;
  /** Where the image bytes do not tell their format (JPEG, PNG, GIF, BMP, TIFF), this one; else JPEG. */
  mimeType?: string | undefined;
  description?: string | undefined;
}

/** A position's number and total, each given a value, `null` to remove it, or left out. */
export interface ApiPositionChanges {
  no?: number | null | undefined;
  of?: number | null | undefined;
}

export interface ReplayGainChanges {
  trackGain?: string | null | undefined;
  trackPeak?: string | null | undefined;
  albumGain?: string | null | undefined;
  albumPeak?: string | null | undefined;
}

export interface MusicBrainzIdsChanges {
  recordingId?: string | null | undefined;
  trackId?: string | null | undefined;
  releaseId?: string | null | undefined;
  releaseGroupId?: string | null | undefined;
  artistIds?: string[] | null | undefined;
  albumArtistIds?: string[] | null | undefined;
}

/**
 * What `writeMetadata` changes: any of `readMetadata`'s common fields, a value to set it, `null` to
 * remove it, left out (or `undefined`) to keep it as stored; the fields of `track`, `disc`,
 * `replayGain` and `musicBrainz` each on their own (`null` for the whole removes them all).
 */
export interface MetadataChanges {
  title?: string | null | undefined;
  /** Written as the format's own list of artists, one value each. */
  artists?: string[] | null | undefined;
  album?: string | null | undefined;
  /** Written as the year and as the date, as `writeTags` writes it. */
  year?: number | null | undefined;
  genre?: string | null | undefined;
  track?: ApiPositionChanges | null | undefined;
  albumArtists?: string[] | null | undefined;
  comment?: string | null | undefined;
  disc?: ApiPositionChanges | null | undefined;
  /** The front cover alone: replaces every front cover; `null` removes them (every cover of MP4). */
  image?: ApiImage<Buffer | Uint8Array> | null | undefined;
  composers?: string[] | null | undefined;
  lyricists?: string[] | null | undefined;
  conductor?: string | null | undefined;
  remixer?: string | null | undefined;
  lyrics?: string | null | undefined;
  /** A whole number from 0 to 4294967295. */
  bpm?: number | null | undefined;
  compilation?: boolean | null | undefined;
  grouping?: string | null | undefined;
  subtitle?: string | null | undefined;
  discSubtitle?: string | null | undefined;
  /** The full date, such as "2004-03-14"; where it is given beside `year`, it wins. */
  date?: string | null | undefined;
  originalDate?: string | null | undefined;
  label?: string | null | undefined;
  catalogNumber?: string | null | undefined;
  isrc?: string | null | undefined;
  copyright?: string | null | undefined;
  encodedBy?: string | null | undefined;
  titleSort?: string | null | undefined;
  artistSort?: string | null | undefined;
  albumSort?: string | null | undefined;
  albumArtistSort?: string | null | undefined;
  composerSort?: string | null | undefined;
  replayGain?: ReplayGainChanges | null | undefined;
  musicBrainz?: MusicBrainzIdsChanges | null | undefined;
  /** Every picture of the tags, replaced by these (`null` or `[]`: none). */
  pictures?: ApiPicture<Buffer | Uint8Array>[] | null | undefined;
  /**
   * Free-form fields by name (1 to 255 characters of printable ASCII but "="): `TXXX:NAME` in
   * ID3v2, `----:com.apple.iTunes:NAME` in MP4, `NAME` in Vorbis comments and APE tags.
   */
  custom?: Record<string, string | string[] | null | undefined> | undefined;
}

/** How `writeMetadata` saves. */
export interface WriteOptions {
  /** The layout of an ID3v2 tag: the version the file's tag has by default, 4 for a new tag. */
  id3v2Version?: 3 | 4 | undefined;
  /**
   * The file's other tags (ID3v1 and APE beside an MP3's ID3v2, RIFF INFO in WAV, AIFF text
   * chunks): "update" (the default) writes each field written to every tag that has a place for
   * it, "keep" saves them as they were, "remove" removes them.
   */
  otherTags?: 'update' | 'keep' | 'remove' | undefined;
  /**
   * "reuse" (the default): a tag that fits the room it had is written there, and the audio stays
   * where it is; one that does not gets room for later edits. "exact": the layout `writeTags` writes.
   */
  padding?: 'reuse' | 'exact' | undefined;
}

/**
 * Changes the fields `changes` names in the tags of the audio file at `path`: the primary tag, and
 * by `options.otherTags` the file's other tags.
 */
export function writeMetadata(path: string, changes: MetadataChanges, options?: WriteOptions): Promise<void>;
/** Resolves with a new Buffer holding the audio file of `buffer` with `changes` made. */
export function writeMetadataToBuffer(
  buffer: Buffer | Uint8Array,
  changes: MetadataChanges,
  options?: WriteOptions,
): Promise<Buffer>;

/** One thing `recover` did with what a killed save left. */
export interface Recovered {
  /**
   * "finished": a record of a change in place was found complete and its change made;
   * "removed": a record cut short, or of a file changed or gone since, or a save's new file, was removed.
   */
  action: 'finished' | 'removed';
  /** The record or new file. */
  path: string;
  /** The audio file it was for, where that is known. */
  file?: string;
}

/**
 * Settles what saves that were killed left: for a file, the record of its unfinished change, then
 * what killed saves left in its directory; for a directory, the same for each file in it (not for
 * the directories in it). Every other function does this for the file it is given before it reads
 * it; this does it by hand, and says what it did.
 */
export function recover(path: string): Promise<Recovered[]>;

/** A container kind that sonitag reads, and the endings of its files' names. */
export interface Container {
  readonly name: ContainerName;
  /** Lower case, with the dot: ".mp3", ".m4a". Files are recognised by their content alone. */
  readonly extensions: readonly string[];
}

/** Every container kind that sonitag reads, frozen. */
export const containers: readonly Container[];

/** A common field that `readMetadata` gives and `writeMetadata` writes. */
export interface Field {
  /** Its property in `CommonFields` and `MetadataChanges`; a group's fields as "replayGain.trackGain". */
  readonly name: string;
  /** How its value is given: a position is `{ no?, of? }`, an image an `ApiImage`. */
  readonly type: 'string' | 'string[]' | 'number' | 'boolean' | 'position' | 'image';
  /** Whether `readTags`' record has it too. */
  readonly inTags: boolean;
}

/** Every common field, in the order of `CommonFields`, frozen. */
export const fields: readonly Field[];
