// readMetadata's stored tags beside mutagen's view of the same file (mutagen_stored.py), in the
// form both print them: bytes as their size and SHA-1.
import { sha1 } from './files.mjs';
import { mutagenStoredTags } from './mutagen.mjs';

// The tag family of a format, as the mutagen helper keys its tags.
export const familyOf = (format) => (format.startsWith('ID3v2') ? 'ID3v2' : format.startsWith('APE') ? 'APE' : format);
// The formats mutagen does not read.
export const unreadByMutagen = ['RIFF INFO', 'AIFF text'];

const digest = (bytes) => ({ size: bytes.length, sha1: sha1(bytes) });

// A stored tag with its bytes as size and SHA-1, as the helper prints them; ASF attributes by name,
// as the helper gives them (their order across the header's objects means nothing).
export function comparable(tag, genres) {
  const byName = tag.format === 'ASF' ? [...tag.items].sort((a, b) => (a.key < b.key ? -1 : a.key > b.key ? 1 : 0)) : tag.items;
  const items = byName.map(({ data, ...item }) => {
    // mutagen reads a numeric genre as the name it stands for.
    if (item.key === 'gnre' && genres) return { key: '\u00a9gen', text: genres[Number(item.text) - 1] };
    return data ? { ...item, data: digest(data) } : item;
  });
  // mutagen reads a later ID3v2 picture frame of a description an earlier one has with a space
  // more (sonitag writes them so: ffmpeg writes its pictures without descriptions).
  const descriptions = new Set();
  const pictures = tag.pictures.map(({ data, ...picture }) => {
    let { description } = picture;
    while (tag.format.startsWith('ID3v2') && descriptions.has(description)) description += ' ';
    descriptions.add(description);
    return { ...picture, description, data: digest(data) };
  });
  return { format: tag.format, items, pictures };
}

// Every tag of a readMetadata record that mutagen reads, and mutagen's view of the file, by family.
export function storedBesideMutagen(record, path) {
  const { genres, ...theirs } = mutagenStoredTags(path);
  const ours = {};
  for (const tag of record.tags) {
    if (!unreadByMutagen.includes(tag.format)) ours[familyOf(tag.format)] = comparable(tag, genres);
  }
  return { ours, theirs };
}
