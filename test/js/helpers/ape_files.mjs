// APE tags and Monkey's Audio streams built byte by byte, and WavPack's own verifier.
import { spawnSync } from 'node:child_process';

const u32 = (v) => {
  const b = Buffer.alloc(4);
  b.writeUInt32LE(v >>> 0);
  return b;
};

// One item: value length, flags (bit 0 read-only, bits 1-2 the type), key, a zero byte, value.
export function apeItem(key, value, flags = 0) {
  const bytes = Buffer.isBuffer(value) ? value : Buffer.from(value, 'utf8');
  return Buffer.concat([u32(bytes.length), u32(flags), Buffer.from(key, 'latin1'), Buffer.from([0]), bytes]);
}

function headerOf(size, count, flags) {
  return Buffer.concat([Buffer.from('APETAGEX'), u32(2000), u32(size), u32(count), u32(flags), Buffer.alloc(8)]);
}

// An APEv2 tag with header and footer; `footerSize` overrides the size the footer declares.
export function apeTag(items, { tagFlags = 0, footerSize } = {}) {
  const body = Buffer.concat(items);
  const size = body.length + 32;
  return Buffer.concat([headerOf(size, items.length, 0xa0000000 | tagFlags), body,
    headerOf(footerSize ?? size, items.length, 0x80000000 | tagFlags)]);
}

// A Monkey's Audio 3.99 stream: descriptor, header (8 kHz mono, 16 bits) and stand-in frame data.
export function monkeysAudio() {
  const descriptor = Buffer.concat([Buffer.from('MAC '), Buffer.from([0x96, 0x0f, 0, 0]), u32(52), u32(24), u32(0),
    u32(0), u32(64), u32(0), u32(0), Buffer.alloc(16, 0xab)]);
  const header = Buffer.concat([Buffer.from([0xd0, 0x07, 0, 0]), u32(73728), u32(1600), u32(1),
    Buffer.from([16, 0, 1, 0]), u32(8000)]);
  return Buffer.concat([descriptor, header, Buffer.alloc(64, 0x5a)]);
}

export const wvunpackAvailable = spawnSync('wvunpack', ['--version'], { stdio: 'ignore' }).status === 0;
export const needsWvunpack = wvunpackAvailable ? {} : { skip: 'wvunpack (Debian wavpack) is not installed' };

// True when wvunpack decodes the file and its checksum matches.
export function wvunpackVerifies(path) {
  return spawnSync('wvunpack', ['-q', '-v', path], { stdio: 'ignore' }).status === 0;
}
