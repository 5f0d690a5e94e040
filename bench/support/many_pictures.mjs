// Files with many large pictures, for the memory checks: an MP3 whose ID3v2.4 tag holds PICTURES
// attached pictures (the first the front cover) and a FLAC file with as many PICTURE blocks, each
// picture a JPEG header and SIZE bytes of noise of its own, then the first frames of a library
// file of the kind. Built byte by byte under the scratch folder, once per shape.
import { randomFillSync } from 'node:crypto';
import { closeSync, existsSync, mkdirSync, openSync, readSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { scratchDir } from './paths.mjs';
import { tagRegionSize } from './tag_size.mjs';

const AUDIO_BYTES = 64 * 1024;

function picture(size, seed) {
  const bytes = Buffer.alloc(size);
  randomFillSync(bytes);
  Buffer.from([0xff, 0xd8, 0xff, 0xe0, 0, 16, 0x4a, 0x46, 0x49, 0x46, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0]).copy(bytes);
  bytes.writeUInt32BE(seed, 20);
  return bytes;
}

const synchsafe = (n) => Buffer.from([(n >> 21) & 0x7f, (n >> 14) & 0x7f, (n >> 7) & 0x7f, n & 0x7f]);

function id3v2Tag(pictures) {
  const frames = pictures.map((data, i) => {
    const body = Buffer.concat([Buffer.from([3]), Buffer.from('image/jpeg\0', 'latin1'), Buffer.from([i === 0 ? 3 : 0]),
      Buffer.from(`picture ${i}\0`), data]);
    return Buffer.concat([Buffer.from('APIC'), synchsafe(body.length), Buffer.from([0, 0]), body]);
  });
  const title = Buffer.concat([Buffer.from([3]), Buffer.from('Many pictures')]);
  frames.unshift(Buffer.concat([Buffer.from('TIT2'), synchsafe(title.length), Buffer.from([0, 0]), title]));
  const body = Buffer.concat(frames);
  return Buffer.concat([Buffer.from('ID3'), Buffer.from([4, 0, 0]), synchsafe(body.length), body]);
}

function flacBlocks(streamInfo, pictures) {
  const blocks = [streamInfo, ...pictures.map((data, i) => {
    const mime = Buffer.from('image/jpeg');
    const description = Buffer.from(`picture ${i}`);
    const head = Buffer.alloc(32 + mime.length + description.length);
    let at = head.writeUInt32BE(i === 0 ? 3 : 0, 0);
    at = head.writeUInt32BE(mime.length, at);
    at += mime.copy(head, at);
    at = head.writeUInt32BE(description.length, at);
    at += description.copy(head, at);
    at = head.writeUInt32BE(1, at);
    at = head.writeUInt32BE(1, at);
    at = head.writeUInt32BE(24, at);
    at = head.writeUInt32BE(0, at);
    head.writeUInt32BE(data.length, at);
    return { type: 6, body: Buffer.concat([head, data]) };
  })];
  return Buffer.concat(blocks.map((block, i) => {
    const header = Buffer.alloc(4);
    header.writeUInt32BE(block.body.length, 0);
    header[0] = block.type | (i === blocks.length - 1 ? 0x80 : 0);
    return Buffer.concat([header, block.body]);
  }));
}

function readRange(path, offset, length) {
  const fd = openSync(path, 'r');
  const bytes = Buffer.alloc(length);
  readSync(fd, bytes, 0, length, offset);
  closeSync(fd);
  return bytes;
}

// `count` files of `kind` ('mp3' or 'flac') beside each other, made from `source`, a library file of
// that kind; returns their paths.
export function manyPictureFiles(kind, source, { count, pictures, size }) {
  const dir = join(scratchDir, `pictures-${kind}-${count}x${pictures}x${size}`);
  const paths = Array.from({ length: count }, (_, i) => join(dir, `${i}.${kind}`));
  if (paths.every((path) => existsSync(path))) return paths;
  mkdirSync(dir, { recursive: true });
  const audioAt = tagRegionSize(source, kind);
  const audio = readRange(source, audioAt, AUDIO_BYTES);
  // STREAMINFO, the first block after the marker.
  const streamInfo = kind === 'flac' ? { type: 0, body: readRange(source, 8, 34) } : null;
  paths.forEach((path, n) => {
    const images = Array.from({ length: pictures }, (_, i) => picture(size, n * pictures + i));
    const tags = kind === 'mp3' ? id3v2Tag(images) : Buffer.concat([Buffer.from('fLaC'), flacBlocks(streamInfo, images)]);
    writeFileSync(path, Buffer.concat([tags, audio]));
  });
  return paths;
}
