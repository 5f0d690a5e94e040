// What mutagen, run as Debian's python3, reads from a file: the oracle of the interop tests.
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';

const script = fileURLToPath(new URL('./mutagen_dump.py', import.meta.url));
const python = '/usr/bin/python3';

export const mutagenAvailable =
  spawnSync(python, ['-c', 'import mutagen'], { stdio: 'ignore' }).status === 0;

// Tests that need mutagen pass this as their options: skipped, with the reason shown, without it.
export const needsMutagen = mutagenAvailable ? {} : { skip: 'python3-mutagen is not installed' };

export function mutagenDump(path) {
  const run = spawnSync(python, [script, path], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`mutagen failed on ${path}: ${run.stderr}`);
  return JSON.parse(run.stdout);
}

// The ID3v2 frames mutagen reads, keyed by frame id (TXXX by its description).
export function id3Frames(dump) {
  const frames = {};
  for (const frame of dump.id3?.frames ?? []) {
    const key = frame.id === 'TXXX' ? `TXXX:${frame.desc}` : frame.id;
    (frames[key] ??= []).push(frame);
  }
  return frames;
}
