// The size of the region that holds the tags of a file, read from its headers: the ID3v2 tag of an
// MP3, the FLAC metadata blocks, MP4's moov, the Ogg header pages, an APE tag at the end.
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
  ogg(fd) {
    const size = fstatSync(fd).size;
    let at = 0;
    while (at + 27 <= size) {
      const head = readAt(fd, at, 27);
      if (head.toString('latin1', 0, 4) !== 'OggS' || ![0n, -1n].includes(head.readBigInt64LE(6))) return at;
      const lacing = readAt(fd, at + 27, head[26]);
      at += 27 + head[26] + lacing.reduce((sum, n) => sum + n, 0);
    }
    return at;
  },
  // The footer ends the file or comes before an ID3v1 tag; the header, when there, adds 32 bytes.
  ape(fd) {
    const size = fstatSync(fd).size;
    for (const end of [size, size - 128]) {
      if (end < 32) continue;
      const footer = readAt(fd, end - 32, 32);
      if (footer.toString('latin1', 0, 8) !== 'APETAGEX') continue;
      return footer.readUInt32LE(12) + (footer.readUInt32LE(20) & 0x80000000 ? 32 : 0);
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
