// Fixtures and scratch copies for the end-to-end tests.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { copyFileSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const fixturesDir = fileURLToPath(new URL('../../fixtures/', import.meta.url));

export function fixturePath(name) {
  return join(fixturesDir, name);
}

export function fixture(name) {
  return readFileSync(fixturePath(name));
}

// A scratch directory removed when the test ends: `const dir = scratch(t)`.
export function scratch(t) {
  const dir = mkdtempSync(join(tmpdir(), 'sonitag-'));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  return {
    path: (name) => join(dir, name),
    copy(name, as = name) {
      const target = join(dir, as);
      copyFileSync(fixturePath(name), target);
      return target;
    },
    write(name, bytes) {
      const target = join(dir, name);
      writeFileSync(target, bytes);
      return target;
    },
  };
}

export function sha1(bytes) {
  return createHash('sha1').update(bytes).digest('hex');
}

// The bytes between a leading ID3v2 tag and a trailing ID3v1 tag: the audio of an MPEG file.
export function mpegAudio(bytes) {
  let start = 0;
  if (bytes.length >= 10 && bytes.toString('latin1', 0, 3) === 'ID3') {
    const size = ((bytes[6] & 0x7f) << 21) | ((bytes[7] & 0x7f) << 14) | ((bytes[8] & 0x7f) << 7) | (bytes[9] & 0x7f);
    start = 10 + size + (bytes[5] & 0x10 ? 10 : 0);
  }
  let end = bytes.length;
  if (end - start >= 128 && bytes.toString('latin1', end - 128, end - 125) === 'TAG') end -= 128;
  return bytes.subarray(start, end);
}

// The frames of a FLAC file: the bytes after its last metadata block.
export function flacAudio(bytes) {
  for (let at = 4; ; ) {
    const last = bytes[at] & 0x80;
    at += 4 + bytes.readUIntBE(at + 1, 3);
    if (last) return bytes.subarray(at);
  }
}

// The frames of a leading ID3v2.3 or ID3v2.4 tag as they stand in the file: identifier and body
// bytes, in file order. Tags with unsynchronisation or frame flags are not taken apart.
export function id3RawFrames(bytes) {
  assert.equal(bytes.toString('latin1', 0, 3), 'ID3');
  const version = bytes[3];
  assert.ok(version === 3 || version === 4, `ID3v2.${version}`);
  assert.equal(bytes[5] & 0x80, 0, 'no unsynchronisation');
  const synchsafe = (at) => ((bytes[at] & 0x7f) << 21) | ((bytes[at + 1] & 0x7f) << 14) | ((bytes[at + 2] & 0x7f) << 7) | (bytes[at + 3] & 0x7f);
  const end = 10 + synchsafe(6);
  const frames = [];
  for (let at = 10; at + 10 <= end && bytes[at] !== 0; ) {
    const size = version === 4 ? synchsafe(at + 4) : bytes.readUInt32BE(at + 4);
    assert.equal(bytes.readUInt16BE(at + 8), 0, 'no frame flags');
    frames.push({ id: bytes.toString('latin1', at, at + 4), body: bytes.subarray(at + 10, at + 10 + size) });
    at += 10 + size;
  }
  return frames;
}
