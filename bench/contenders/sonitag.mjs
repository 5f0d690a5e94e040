// sonitag, loaded from the package that support/sonitag.mjs names.
import { readTags, writeCoverImageToFile, writeTags } from '../support/sonitag.mjs';

export const kinds = null;

export async function read(path) {
  const tags = await readTags(path);
  return { title: tags.title, coverBytes: tags.image?.data.length ?? 0 };
}

export async function writeTitle(path, title) {
  await writeTags(path, { title });
}

export async function replaceCover(path, cover) {
  await writeCoverImageToFile(path, cover);
}
