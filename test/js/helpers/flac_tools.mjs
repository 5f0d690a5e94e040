// The Xiph tools and ffmpeg as oracles for FLAC and Ogg files: do they accept a file, what audio
// does it decode to, and what do metaflac and mutagen read from it.
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';

function run(command, args) {
  return spawnSync(command, args, { encoding: 'utf8', maxBuffer: 64 << 20 });
}

const has = (command) => run('sh', ['-c', `command -v ${command}`]).status === 0;

const tools = ['flac', 'metaflac', 'ogginfo', 'opusinfo', 'ffmpeg'];
const missing = tools.filter((tool) => !has(tool));
// Tests that need the tools pass this as their options: skipped, with the reason shown, without them.
export const needsTools = missing.length === 0 ? {} : { skip: `not installed: ${missing.join(', ')}` };

// The tool's verdict on a file: null when it accepts it, else what it said.
export function toolComplaint(path, kind) {
  if (kind === 'flac') {
    const r = run('flac', ['-t', '--silent', path]);
    return r.status === 0 ? null : r.stderr;
  }
  if (kind === 'opus') {
    const r = run('opusinfo', [path]);
    return r.status === 0 && !/WARNING|ERROR/i.test(r.stdout + r.stderr) ? null : r.stdout + r.stderr;
  }
  const r = run('ogginfo', [path]);
  const report = r.stdout + r.stderr;
  return r.status === 0 && !/WARNING|ERROR/i.test(report) ? null : report;
}

// The MD5 of the decoded audio samples.
export function audioMd5(path) {
  const r = run('ffmpeg', ['-v', 'error', '-i', path, '-map', '0:a', '-f', 'md5', '-']);
  if (r.status !== 0) throw new Error(`ffmpeg could not decode ${path}: ${r.stderr}`);
  return r.stdout.trim();
}

// metaflac's view: the metadata blocks, and the comment block's vendor and fields (null without one).
export function metaflacView(path) {
  const list = run('metaflac', ['--list', path]);
  if (list.status !== 0) throw new Error(`metaflac failed on ${path}: ${list.stderr}`);
  const blocks = [...list.stdout.matchAll(/^\s+type: \d+ \(([A-Z_]+)\)\n\s+is last: \w+\n\s+length: (\d+)$/gm)]
    .map((m) => ({ type: m[1], length: Number(m[2]) }));
  const blockTypes = blocks.map((b) => b.type);
  const hasComments = blockTypes.includes('VORBIS_COMMENT');
  const tags = run('metaflac', ['--export-tags-to=-', path]).stdout;
  const vendor = list.stdout.match(/vendor string: (.*)$/m)?.[1] ?? null;
  return {
    blocks,
    blockTypes,
    comments: hasComments ? { vendor, fields: tags.split('\n').filter((l) => l !== '') } : null,
  };
}

const picturesScript = fileURLToPath(new URL('./vorbis_pictures.py', import.meta.url));

// The pictures of an Ogg file's METADATA_BLOCK_PICTURE fields, decoded by mutagen.
export function oggPictures(path) {
  const r = run('/usr/bin/python3', [picturesScript, path]);
  if (r.status !== 0) throw new Error(`mutagen failed on ${path}: ${r.stderr}`);
  return JSON.parse(r.stdout);
}
