// music-metadata: reads only.
import { parseFile } from 'music-metadata';

export const kinds = null;

export async function read(path) {
  const { common } = await parseFile(path, { duration: false, skipCovers: false });
  return { title: common.title, coverBytes: common.picture?.[0]?.data.length ?? 0 };
}
