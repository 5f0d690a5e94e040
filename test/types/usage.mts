// The typed surface as an ES module caller sees it, through the package's own name.
import { readFileSync } from 'node:fs';

import sonitag, {
  type ApiAudioTags,
  type ApiImage,
  type ApiPicture,
  type ApiPosition,
  type Container,
  type ContainerName,
  type SonitagError,
  type AudioProperties,
  type CommonFields,
  type Metadata,
  type MetadataChanges,
  type MetadataOptions,
  type MetadataWithoutPictureBytes,
  type StoredItem,
  type StoredPicture,
  type StoredTag,
  type WriteOptions,
  clearTags,
  clearTagsToBuffer,
  containers,
  readCoverImageFromBuffer,
  readCoverImageFromFile,
  readMetadata,
  readMetadataFromBuffer,
  readTags,
  readTagsFromBuffer,
  writeCoverImageToBuffer,
  writeCoverImageToFile,
  writeMetadata,
  writeMetadataToBuffer,
  writeTags,
  writeTagsToBuffer,
} from 'sonitag';

const bytes: Buffer = readFileSync('song.mp3');
const tags: ApiAudioTags = await readTags('song.mp3');
const title: string | undefined = tags.title;
const artists: string[] | undefined = tags.artists;
const year: number | undefined = tags.year;
const track: ApiPosition | undefined = tags.track;
const image: ApiImage | undefined = tags.image;
const mime: string | undefined = image?.mimeType;
const cover: Buffer | undefined = image?.data;
console.log(title, artists, year, track?.no, track?.of, mime, cover?.length);

const fromBuffer: ApiAudioTags = await readTagsFromBuffer(bytes);
const nothing: void = await writeTags('song.mp3', { title: 'T', disc: { no: 1 }, image: { data: bytes } });
const changed: Buffer = await writeTagsToBuffer(bytes, { artists: ['A'], albumArtists: [] });
await clearTags('song.mp3');
const cleared: Buffer = await clearTagsToBuffer(changed);
const front: Buffer | null = await readCoverImageFromBuffer(cleared);
const withCover: Buffer = await writeCoverImageToBuffer(cleared, bytes);
const frontOfFile: Buffer | null = await readCoverImageFromFile('song.mp3');
await writeCoverImageToFile('song.mp3', bytes);
await sonitag.readTags('song.mp3');
console.log(fromBuffer, nothing, front, withCover, frontOfFile);

// Fields set to undefined are absent; any Uint8Array may stand for a Buffer argument.
const view = new Uint8Array(bytes);
await writeTagsToBuffer(view, { title: undefined, track: { no: 1, of: undefined }, image: { data: view } });
await readTagsFromBuffer(view);
await writeCoverImageToFile('song.mp3', view);
try {
  await readTags('song.mp3');
} catch (error) {
  const failure = error as SonitagError;
  const code: string = failure.code;
  const cause: SonitagError | undefined = failure.cause;
  console.log(code, failure.message, cause?.code);
}

const metadata: Metadata = await readMetadata('song.mp3');
const audio: AudioProperties = metadata.audio;
const duration: number | undefined = audio.durationMs;
const lossless: boolean = audio.lossless;
const stored: StoredTag | undefined = metadata.tags[0];
const item: StoredItem | undefined = stored?.items[0];
const value: string | Buffer | undefined = item?.text ?? item?.data;
const picture: StoredPicture | undefined = stored?.pictures[0];
const kind: number | undefined = picture?.kind;
const common: CommonFields = (await readMetadataFromBuffer(bytes)).common;
const asTags: ApiAudioTags = common;
const trackGain: string | undefined = common.replayGain?.trackGain;
const artistIds: string[] | undefined = common.musicBrainz?.artistIds;
console.log(metadata.container, metadata.codec, duration, lossless, stored?.primary, value, kind, asTags, trackGain, artistIds);

// Options: pictures described by their size, an exact duration.
const readOptions: MetadataOptions = { pictures: false, duration: 'exact' };
const described: MetadataWithoutPictureBytes = await readMetadata('song.mp3', { pictures: false });
const imageSize: number | undefined = described.common.image?.size;
const pictureSize: number | undefined = described.tags[0]?.pictures[0]?.size;
const withBytes: Metadata = await readMetadataFromBuffer(bytes, { duration: 'exact' });
const storedBytes: Buffer | undefined = withBytes.tags[0]?.pictures[0]?.data;
console.log(readOptions, imageSize, pictureSize, storedBytes, await readMetadata('song.mp3', readOptions));
// @ts-expect-error a picture described without its bytes has none
console.log(described.common.image?.data);
// @ts-expect-error the duration is "headers" or "exact"
await readMetadata('song.mp3', { duration: 'fast' });
// @ts-expect-error an option the function does not know
await readMetadata('song.mp3', { skipCovers: true });

const listed: readonly Container[] = containers;
const firstName: ContainerName | undefined = listed[0]?.name;
const endings: readonly string[] | undefined = listed[0]?.extensions;
const same: boolean = metadata.container === firstName;
console.log(endings, same);
// @ts-expect-error the list is read-only
containers.push({ name: 'MP3', extensions: [] });

// @ts-expect-error the container is one of the twelve names
const notAContainer: Metadata['container'] = 'MP5';
console.log(notAContainer);
// @ts-expect-error readMetadata takes a path, not a Buffer
await readMetadata(bytes);
// @ts-expect-error a path is a string
await readTags(42);
// @ts-expect-error the year is a number
await writeTags('song.mp3', { year: '2024' });
// @ts-expect-error an image needs its data
await writeTags('song.mp3', { image: { mimeType: 'image/png' } });
// @ts-expect-error artists are a list
await writeTagsToBuffer(bytes, { artists: 'A' });
// @ts-expect-error a read cover is a Buffer
const readData: Uint16Array = tags.image!.data;
console.log(readData);
// @ts-expect-error a cover may be missing
const notNull: Buffer = await readCoverImageFromBuffer(bytes);
console.log(notNull);

// writeMetadata: a value sets a field, null removes it, undefined leaves it.
const picture2: ApiPicture<Uint8Array> = { kind: 4, data: view, description: 'back' };
const changes: MetadataChanges = {
  title: 'T', artists: ['Earth, Wind & Fire'], lyrics: null, bpm: 120, compilation: false, track: { no: 3, of: null },
  replayGain: { trackGain: '-6.50 dB', albumGain: null }, musicBrainz: null, image: { data: bytes }, pictures: [picture2],
  custom: { MOOD: 'happy', STYLES: ['Funk', 'Soul'], OLD: null }, comment: undefined,
};
const writeOptions: WriteOptions = { id3v2Version: 3, otherTags: 'keep', padding: 'exact' };
const none: void = await writeMetadata('song.mp3', changes, writeOptions);
const rewritten: Buffer = await writeMetadataToBuffer(view, { pictures: null });
await writeMetadata('song.mp3', {});
console.log(none, rewritten);
// @ts-expect-error ID3v2 is written as 2.3 or 2.4
await writeMetadata('song.mp3', {}, { id3v2Version: 2 });
// @ts-expect-error no such field
await writeMetadata('song.mp3', { titel: 'T' });
// @ts-expect-error a picture needs its kind
await writeMetadataToBuffer(bytes, { pictures: [{ data: bytes }] });
