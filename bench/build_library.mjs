// Builds the benchmark library under bench/library/ (ignored by git): a few hundred tagged files
// made by Debian's encoders and tagged by mutagen, plus twins of three sizes for the checks
// that must not depend on the audio size. A library already built with this layout is kept.
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { libraryDir, manifestPath } from './support/paths.mjs';

const LAYOUT = 5;

// What the library holds: per kind, how many files, and how the base file is encoded from noise.
export const kinds = [
  { kind: 'mp3', dir: 'mp3', ext: 'mp3', count: 120, seconds: 112, encode: (wav, out) => ['lame', '--quiet', '-b', '320', wav, out] },
  { kind: 'flac', dir: 'flac', ext: 'flac', count: 40, seconds: 208, encode: (wav, out) => ['flac', '-s', '-f', '-5', wav, '-o', out] },
  { kind: 'm4a', dir: 'm4a_moov_first', ext: 'm4a', count: 40, seconds: 125, encode: (wav, out) => ['ffmpeg', '-y', '-v', 'error', '-i', wav, '-c:a', 'aac', '-b:a', '256k', '-movflags', '+faststart', out] },
  { kind: 'm4a', dir: 'm4a_moov_last', ext: 'm4a', count: 40, seconds: 125, encode: (wav, out) => ['ffmpeg', '-y', '-v', 'error', '-i', wav, '-c:a', 'aac', '-b:a', '256k', out] },
  { kind: 'opus', dir: 'opus', ext: 'opus', count: 60, seconds: 190, encode: (wav, out) => ['opusenc', '--quiet', '--hard-cbr', '--bitrate', '128', wav, out] },
];

// Twins that differ only in their audio length, tagged alike.
const twins = [
  { name: 'mp3', ext: 'mp3', kind: 'mp3', encode: kinds[0].encode },
  { name: 'flac', ext: 'flac', kind: 'flac', encode: kinds[1].encode },
  { name: 'm4a_moov_first', ext: 'm4a', kind: 'm4a', encode: kinds[2].encode },
  { name: 'm4a_moov_last', ext: 'm4a', kind: 'm4a', encode: kinds[3].encode },
  { name: 'opus', ext: 'opus', kind: 'opus', encode: kinds[4].encode },
  { name: 'wavpack', ext: 'wv', encode: (wav, out) => ['wavpack', '-q', '-y', wav, '-o', out, '-w', 'Title=Twin', '-w', 'Artist=Twin Artist', '-w', 'Album=Twin Album'] },
  { name: 'musepack', ext: 'mpc', encode: (wav, out) => ['mpcenc', '--silent', '--overwrite', '--tag', 'Title=Twin', '--tag', 'Artist=Twin Artist', wav, out] },
  // Monkey's Audio from Debian's only encoder of it (libjmac-java), tagged by mutagen.
  { name: 'ape', ext: 'ape', kind: 'ape', encode: (wav, out) => ['jmac', 'c2', wav, out] },
];
// About 1, 20 and 200 MB of FLAC, WavPack and Monkey's Audio; the lossy kinds are smaller.
const twinSeconds = { small: 10, large: 200, huge: 2000 };

const genres = ['Rock', 'Jazz', 'Ambient', 'Classical', 'Pop', 'Folk', 'Electronic', 'Blues'];

function run([command, ...args]) {
  execFileSync(command, args, { stdio: ['ignore', 'ignore', 'inherit'] });
}

function tagsFor(index) {
  const album = Math.floor(index / 12);
  return {
    title: `Track ${index + 1} of the benchmark library`,
    artists: [`Artist ${album % 17}`, `Guest ${index % 5}`],
    album: `Album ${album}`,
    year: 1970 + (index % 50),
    genre: genres[index % genres.length],
    track: (index % 12) + 1,
    tracks: 12,
    disc: 1,
    discs: 1,
    albumArtist: `Artist ${album % 17}`,
    comment: `Benchmark file ${index}`,
  };
}

function noise(dir, seconds) {
  const wav = join(dir, `noise_${seconds}.wav`);
  if (!existsSync(wav)) {
    run(['sox', '-n', '-r', '44100', '-c', '2', '-b', '16', wav, 'synth', String(seconds), 'whitenoise', 'vol', '0.5']);
  }
  return wav;
}

function build() {
  rmSync(libraryDir, { recursive: true, force: true });
  const base = join(libraryDir, 'base');
  mkdirSync(base, { recursive: true });
  const cover = join(base, 'cover.jpg');
  run(['ffmpeg', '-y', '-v', 'error', '-f', 'lavfi', '-i', 'color=c=gray:s=700x700,noise=alls=30:allf=t', '-frames:v', '1', '-q:v', '4', cover]);
  const replacement = join(base, 'new_cover.jpg');
  run(['ffmpeg', '-y', '-v', 'error', '-f', 'lavfi', '-i', 'color=c=teal:s=700x700,noise=alls=30:allf=t', '-frames:v', '1', '-q:v', '4', replacement]);

  const jobs = [];
  const files = [];
  let index = 0;
  for (const { kind, dir, ext, count, seconds, encode } of kinds) {
    const encoded = join(base, `${dir}.${ext}`);
    run(encode(noise(base, seconds), encoded));
    mkdirSync(join(libraryDir, 'files', dir), { recursive: true });
    for (let i = 0; i < count; i += 1, index += 1) {
      const path = join(libraryDir, 'files', dir, `${String(i).padStart(3, '0')}.${ext}`);
      copyFileSync(encoded, path);
      jobs.push({ path, kind, tags: tagsFor(index) });
      files.push({ path, kind, dir });
    }
  }
  const twinFiles = {};
  mkdirSync(join(libraryDir, 'twins'), { recursive: true });
  for (const { name, ext, kind, encode } of twins) {
    twinFiles[name] = {};
    for (const [size, seconds] of Object.entries(twinSeconds)) {
      const path = join(libraryDir, 'twins', `${name}_${size}.${ext}`);
      run(encode(noise(base, seconds), path));
      if (kind) jobs.push({ path, kind, tags: tagsFor(0) });
      twinFiles[name][size] = path;
    }
  }
  const jobsPath = join(base, 'jobs.json');
  writeFileSync(jobsPath, JSON.stringify(jobs));
  run(['/usr/bin/python3', new URL('library_tools/tag_copies.py', import.meta.url).pathname, jobsPath, cover]);
  for (const file of files) file.size = statSync(file.path).size;
  for (const sizes of Object.values(twinFiles)) {
    for (const size of Object.keys(sizes)) sizes[size] = { path: sizes[size], size: statSync(sizes[size]).size };
  }
  writeFileSync(manifestPath, JSON.stringify({ layout: LAYOUT, cover, replacement, files, twins: twinFiles }, null, 1));
}

function current() {
  try {
    return JSON.parse(readFileSync(manifestPath, 'utf8')).layout === LAYOUT;
  } catch {
    return false;
  }
}

if (!current()) {
  const started = Date.now();
  build();
  console.log(`built the library in ${((Date.now() - started) / 1000).toFixed(0)} s`);
}
const { files } = JSON.parse(readFileSync(manifestPath, 'utf8'));
const bytes = files.reduce((sum, file) => sum + file.size, 0);
console.log(`library: ${files.length} files, ${(bytes / 1e6).toFixed(0)} MB in ${libraryDir}`);
