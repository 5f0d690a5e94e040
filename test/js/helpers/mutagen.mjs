// What mutagen, run as Debian's python3, reads from a file: the oracle of the interop tests.
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';

const helper = (name) => fileURLToPath(new URL(`./${name}`, import.meta.url));
const script = helper('mutagen_dump.py');
const python = '/usr/bin/python3';

export const mutagenAvailable =
  spawnSync(python, ['-c', 'import mutagen'], { stdio: 'ignore' }).status === 0;

// Tests that need mutagen pass this as their options: skipped, with the reason shown, without it.
export const needsMutagen = mutagenAvailable ? {} : { skip: 'python3-mutagen is not installed' };

function runHelper(helperScript, path) {
  const run = spawnSync(python, [helperScript, path], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`mutagen failed on ${path}: ${run.stderr}`);
  return JSON.parse(run.stdout);
}

// Whether mutagen opens the file as audio and reads its tags, without dumping them.
export function mutagenReads(path) {
  const run = spawnSync(python, ['-c', 'import mutagen, sys; f = mutagen.File(sys.argv[1]); sys.exit(0 if f is not None else 1)', path],
    { encoding: 'utf8' });
  return run.status === 0;
}

export function mutagenDump(path) {
  return runHelper(script, path);
}

// Every tag mutagen reads, item by item, in readMetadata's form (mutagen_stored.py).
export function mutagenStoredTags(path) {
  return runHelper(helper('mutagen_stored.py'), path);
}

// mutagen's easy keys and raw keys, each with its texts (mutagen_common.py).
export function mutagenCommonKeys(path) {
  return runHelper(helper('mutagen_common.py'), path);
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
