// Saves described as data, so that a worker thread or a child process can make the same save as
// the test: `[name of the path call, argument]`, with covers named rather than given, such as
// ['writeTags', { title: 'A', image: 'big' }], ['clearTags'] or ['writeCoverImageToFile', 'small'].
import { fixture } from './files.mjs';
import sonitag from './sonitag.mjs';

// Real PNGs followed by filler. A save that adds the big one moves a lot of bytes; one that puts
// a cover of 300 KiB in the place of another of that size changes many pages without moving any.
const padded = (size, fill) => Buffer.concat([fixture('cover.png'), Buffer.alloc(size, fill)]);
export const covers = {
  big: padded(2 << 20, 0x5a),
  pages: padded(300 << 10, 0x33),
  otherPages: padded(300 << 10, 0xcc),
  small: fixture('cover_big.png'),
};

const bufferForms = {
  writeTags: 'writeTagsToBuffer',
  clearTags: 'clearTagsToBuffer',
  writeCoverImageToFile: 'writeCoverImageToBuffer',
};

function callArguments([name, argument]) {
  if (name === 'clearTags') return [];
  if (name === 'writeCoverImageToFile') return [covers[argument]];
  const image = typeof argument.image === 'string' ? { data: covers[argument.image] } : argument.image;
  return [image ? { ...argument, image } : argument];
}

export function saveOnPath(save, path) {
  return sonitag[save[0]](path, ...callArguments(save));
}

export function saveOnBuffer(save, bytes) {
  return sonitag[bufferForms[save[0]]](bytes, ...callArguments(save));
}

// Every file that `saves` can leave when each is applied whole, one after another in some order,
// to `bytes` (repeats included: different orders may end alike).
export async function filesOfEveryOrder(bytes, saves) {
  if (saves.length === 0) return [bytes];
  const files = [];
  for (const [index, save] of saves.entries()) {
    const after = await saveOnBuffer(save, bytes);
    files.push(...await filesOfEveryOrder(after, saves.filter((_, other) => other !== index)));
  }
  return files;
}
