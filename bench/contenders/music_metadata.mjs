// music-metadata: reads only, with parseFile's default options (covers read, no duration scan).
import { parseFile } from 'music-metadata';

export const kinds = null;

export async function read(path) {
  const { common } = await parseFile(path);
  return { title: common.title, coverBytes: common.picture?.[0]?.data.length ?? 0 };
}
