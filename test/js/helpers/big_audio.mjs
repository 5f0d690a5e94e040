// Audio files of a few MiB, made by ffmpeg in a scratch directory: ten seconds of noise encoded,
// then repeated by copying packets until the file is about 4 MiB. In files that large a save that
// moves the audio takes long enough to be interrupted.
import { spawnSync } from 'node:child_process';
import { readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';

export const ffmpegAvailable = spawnSync('ffmpeg', ['-version'], { stdio: 'ignore' }).status === 0;
export const needsFfmpeg = ffmpegAvailable ? {} : { skip: 'ffmpeg is not installed' };

// `tagAtEnd`: the tag follows the audio, so that it grows without moving it.
export const bigAudioKinds = {
  flac: { label: 'FLAC', extension: 'flac', codec: ['-c:a', 'flac'] },
  mp3: { label: 'MP3', extension: 'mp3', codec: ['-c:a', 'libmp3lame', '-b:a', '320k'] },
  'm4a-moov-first': { label: 'M4A with moov first', extension: 'm4a', codec: ['-c:a', 'alac'],
    layout: ['-movflags', '+faststart'] },
  'm4a-moov-last': { label: 'M4A with moov last', extension: 'm4a', codec: ['-c:a', 'alac'], tagAtEnd: true },
  opus: { label: 'Ogg Opus', extension: 'opus', codec: ['-c:a', 'libopus', '-b:a', '510k'] },
  wavpack: { label: 'WavPack', extension: 'wv', codec: ['-c:a', 'wavpack'], tagAtEnd: true },
};

const targetSize = 4 << 20;

function ffmpeg(args) {
  const run = spawnSync('ffmpeg', ['-v', 'error', '-y', ...args], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`ffmpeg ${args.join(' ')} failed: ${run.stderr}`);
}

// Makes `dir`/NAME.EXT for one of `bigAudioKinds` and gives back its bytes.
export function makeBigAudio(dir, kind, name = kind) {
  const { extension, codec, layout = [] } = bigAudioKinds[kind];
  const short = join(dir, `short-${name}.${extension}`);
  ffmpeg(['-f', 'lavfi', '-i', 'anoisesrc=d=10:c=pink:a=0.3:seed=1', '-ac', '2', ...codec, short]);
  const repeats = Math.ceil(targetSize / statSync(short).size);
  const target = join(dir, `${name}.${extension}`);
  ffmpeg(['-stream_loop', String(repeats - 1), '-i', short, '-c', 'copy', ...layout, target]);
  return readFileSync(target);
}
