// sonitag's readMetadata: audio properties, every tag and picture, and the common fields. Reads
// only; timed beside readTags (contenders/sonitag.mjs) on the same files.
import { readMetadata } from '../support/sonitag.mjs';

export const kinds = null;

export async function read(path) {
  const { common } = await readMetadata(path);
  return { title: common.title, coverBytes: common.image?.data.length ?? 0 };
}
