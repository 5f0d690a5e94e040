// node-id3: ID3v2 in MP3 files only.
import NodeID3 from 'node-id3';

export const kinds = new Set(['mp3']);

export async function read(path) {
  const tags = await NodeID3.Promise.read(path);
  return { title: tags.title, coverBytes: tags.image?.imageBuffer?.length ?? 0 };
}

export async function writeTitle(path, title) {
  await NodeID3.Promise.update({ title }, path);
}

export async function replaceCover(path, cover) {
  await NodeID3.Promise.update({ image: { mime: 'image/jpeg', type: { id: 3 }, description: '', imageBuffer: cover } }, path);
}
