// Oracles and layouts for the WAV and AIFF tests: what exiftool reads from the RIFF INFO list and
// the AIFF text chunks, the md5 of the audio as ffmpeg decodes it, and the chunk list of a file.
import { spawnSync } from 'node:child_process';

const runs = (command, args) => spawnSync(command, args, { stdio: 'ignore' }).status === 0;

export const exiftoolAvailable = runs('exiftool', ['-ver']);
export const ffmpegAvailable = runs('ffmpeg', ['-version']);
export const needsExiftool = exiftoolAvailable ? {} : { skip: 'exiftool (libimage-exiftool-perl) is not installed' };
export const needsFfmpeg = ffmpegAvailable ? {} : { skip: 'ffmpeg is not installed' };

// exiftool's fields of the container itself (RIFF or AIFF group): INFO items, text chunks, format.
export function containerFields(path) {
  const run = spawnSync('exiftool', ['-j', '-G1', '-a', path], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`exiftool failed on ${path}: ${run.stderr}`);
  const [fields] = JSON.parse(run.stdout);
  return Object.fromEntries(Object.entries(fields).filter(([key]) => /^(RIFF|AIFF):/.test(key)));
}

// The md5 of the decoded audio.
export function audioMd5(path) {
  const run = spawnSync('ffmpeg', ['-loglevel', 'error', '-i', path, '-map', '0:a', '-f', 'md5', '-'],
    { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`ffmpeg failed on ${path}: ${run.stderr}`);
  return run.stdout.trim();
}

// The chunks of a WAV or AIFF file as [id, offset, size], walked by their headers.
export function chunkList(bytes) {
  const bigEndian = bytes.toString('latin1', 0, 4) === 'FORM';
  const chunks = [];
  for (let pos = 12; pos + 8 <= bytes.length;) {
    const size = bigEndian ? bytes.readUInt32BE(pos + 4) : bytes.readUInt32LE(pos + 4);
    chunks.push([bytes.toString('latin1', pos, pos + 4), pos, size]);
    pos += 8 + size + (size & 1);
  }
  return chunks;
}

export function containerSize(bytes) {
  return bytes.toString('latin1', 0, 4) === 'FORM' ? bytes.readUInt32BE(4) : bytes.readUInt32LE(4);
}

// The data of the first chunk of `id`.
export function chunkData(bytes, id) {
  const found = chunkList(bytes).find(([chunkId]) => chunkId === id);
  return found && bytes.subarray(found[1] + 8, found[1] + 8 + found[2]);
}

const id3DumpScript = new URL('./wav_aiff_id3_dump.py', import.meta.url).pathname;

// The ID3v2 tag mutagen reads from the chunk of a WAV or AIFF file, in the form of mutagenDump.
export function mutagenChunkDump(path) {
  const run = spawnSync('/usr/bin/python3', [id3DumpScript, path], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`mutagen failed on ${path}: ${run.stderr}`);
  return JSON.parse(run.stdout);
}
