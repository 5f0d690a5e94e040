// taglib-wasm through its full API, which reads files by seeking on Node.
import { TagLib } from 'taglib-wasm';

export const kinds = null;

let taglib;
export async function setup() {
  taglib = await TagLib.initialize();
}

export async function read(path) {
  const file = await taglib.open(path);
  try {
    const properties = file.properties();
    const pictures = file.getPictures();
    return { title: properties.title?.[0], coverBytes: pictures[0]?.data.length ?? 0 };
  } finally {
    file.dispose();
  }
}

export async function writeTitle(path, title) {
  const file = await taglib.open(path);
  try {
    file.tag().setTitle(title);
    await file.saveToFile();
  } finally {
    file.dispose();
  }
}

export async function replaceCover(path, cover) {
  const file = await taglib.open(path);
  try {
    file.setPictures([{ mimeType: 'image/jpeg', data: new Uint8Array(cover), type: 'FrontCover', description: '' }]);
    await file.saveToFile();
  } finally {
    file.dispose();
  }
}
