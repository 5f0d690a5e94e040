// sonitag's writeMetadata, with its defaults: a tag that fits the room it had is written there.
import { writeMetadata } from '../support/sonitag.mjs';

export const kinds = null;

export async function writeTitle(path, title) {
  await writeMetadata(path, { title });
}

export async function replaceCover(path, cover) {
  await writeMetadata(path, { image: { data: cover, mimeType: 'image/jpeg' } });
}
