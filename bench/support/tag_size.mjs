// The size of the region that holds the tags of an MP3, FLAC or MP4 file, read from its headers.
import { closeSync, openSync, readSync, fstatSync } from 'node:fs';

function readAt(fd, offset, length) {
  const buffer = Buffer.alloc(length);
  readSync(fd, buffer, 0, length, offset);
  return buffer;
}

const measures = {
  mp3(fd) {
    const head = readAt(fd, 0, 10);
    if (head.toString('latin1', 0, 3) !== 'ID3') return 0;
    return 10 + (((head[6] & 0x7f) << 21) | ((head[7] & 0x7f) << 14) | ((head[8] & 0x7f) << 7) | (head[9] & 0x7f));
  },
  flac(fd) {
    let at = 4;
    for (;;) {
      const head = readAt(fd, at, 4);
      at += 4 + head.readUIntBE(1, 3);
      if (head[0] & 0x80) return at;
    }
  },
  m4a(fd) {
    const size = fstatSync(fd).size;
    for (let at = 0; at + 8 <= size;) {
      const head = readAt(fd, at, 8);
      if (head.toString('latin1', 4, 8) === 'moov') return head.readUInt32BE(0);
      at += head.readUInt32BE(0);
    }
    return 0;
  },
};

export function tagRegionSize(path, kind) {
  const fd = openSync(path, 'r');
  try {
    return measures[kind](fd);
  } finally {
    closeSync(fd);
  }
}
