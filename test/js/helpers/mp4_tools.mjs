// Outside views of MP4 files for the end-to-end tests: mutagen's items, ffprobe's tags, ffmpeg's
// decoded audio, and the media bytes that the chunk offset tables point at.
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { fileURLToPath } from 'node:url';

import { mutagenAvailable } from './mutagen.mjs';

const itemsScript = fileURLToPath(new URL('./mp4_items.py', import.meta.url));

const ffmpegAvailable = spawnSync('ffprobe', ['-version'], { stdio: 'ignore' }).status === 0;
export const needsFfmpegAndMutagen = ffmpegAvailable && mutagenAvailable
  ? {} : { skip: 'ffmpeg or python3-mutagen is not installed' };

function run(command, args) {
  const result = spawnSync(command, args, { encoding: 'utf8', maxBuffer: 1 << 26 });
  if (result.status !== 0) throw new Error(`${command} failed: ${result.stderr}`);
  return result.stdout;
}

// mutagen's items by key ("©nam", "----:com.apple.iTunes:ARTISTS", "covr", ...), or null.
export function mutagenItems(path) {
  return JSON.parse(run('/usr/bin/python3', [itemsScript, path]));
}

// The container tags ffprobe reads, and the kinds of the streams it finds.
export function ffprobe(path) {
  const info = JSON.parse(run('ffprobe', ['-v', 'error', '-show_entries', 'format_tags:stream=codec_type',
    '-of', 'json', path]));
  return { tags: info.format?.tags ?? {}, streams: info.streams.map((s) => s.codec_type) };
}

// The MD5 of the decoded audio.
export function audioMd5(path) {
  return run('ffmpeg', ['-v', 'error', '-i', path, '-map', '0:a', '-f', 'md5', '-']).trim();
}

function* atoms(bytes, begin, end) {
  let at = begin;
  while (at + 8 <= end) {
    let size = bytes.readUInt32BE(at);
    let header = 8;
    if (size === 1) {
      size = Number(bytes.readBigUInt64BE(at + 8));
      header = 16;
    } else if (size === 0) {
      size = end - at;
    }
    if (size < header || at + size > end) return;
    yield { type: bytes.toString('latin1', at + 4, at + 8), body: at + header, end: at + size };
    at += size;
  }
}

// The types of the top-level atoms, in file order.
export function topLevelAtoms(bytes) {
  return [...atoms(bytes, 0, bytes.length)].map((atom) => atom.type);
}

function child(bytes, parent, type) {
  for (const atom of atoms(bytes, parent.body, parent.end)) if (atom.type === type) return atom;
  return null;
}

// For every track, the SHA-1 of the bytes of each chunk, as the sample tables lay them out: the
// chunk offsets ("stco", "co64"), the samples per chunk ("stsc") and the sample sizes ("stsz").
export function chunkDigests(bytes) {
  const moov = [...atoms(bytes, 0, bytes.length)].find((a) => a.type === 'moov');
  const tracks = [];
  for (const trak of atoms(bytes, moov.body, moov.end)) {
    if (trak.type !== 'trak') continue;
    const stbl = ['mdia', 'minf', 'stbl'].reduce((atom, type) => atom && child(bytes, atom, type), trak);
    const stco = child(bytes, stbl, 'stco');
    const table = stco ?? child(bytes, stbl, 'co64');
    const wide = !stco;
    const offsets = [];
    for (let i = 0, n = bytes.readUInt32BE(table.body + 4); i < n; ++i) {
      offsets.push(wide ? Number(bytes.readBigUInt64BE(table.body + 8 + 8 * i)) : bytes.readUInt32BE(table.body + 8 + 4 * i));
    }
    const stsc = child(bytes, stbl, 'stsc');
    const runs = [];
    for (let i = 0, n = bytes.readUInt32BE(stsc.body + 4); i < n; ++i) {
      runs.push({ first: bytes.readUInt32BE(stsc.body + 8 + 12 * i), samples: bytes.readUInt32BE(stsc.body + 12 + 12 * i) });
    }
    const stsz = child(bytes, stbl, 'stsz');
    const uniform = bytes.readUInt32BE(stsz.body + 4);
    const sampleSize = (i) => uniform || bytes.readUInt32BE(stsz.body + 12 + 4 * i);
    let sample = 0;
    tracks.push(offsets.map((offset, index) => {
      const run = runs.findLast((r) => r.first <= index + 1);
      let length = 0;
      for (let s = 0; s < run.samples; ++s) length += sampleSize(sample++);
      return createHash('sha1').update(bytes.subarray(offset, offset + length)).digest('hex');
    }));
  }
  return tracks;
}
