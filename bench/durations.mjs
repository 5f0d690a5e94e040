// What readMetadata's duration: 'exact' costs where the headers give no exact length, on
// 10-minute files made here with Debian's encoders (sox, lame, ffmpeg, flac, opus-tools): MP3 VBR
// without a Xing header, ADTS, a chained Opus file of two 5-minute links, FLAC without a sample
// count. For each: the time of a call with the headers alone and with the scan, side by side,
// the order taking turns, the median of the rounds; the bytes of the file; and how far the
// headers' estimate is from the exact length. Prints a table and keeps it in results/durations.md.
// argv: [ROUNDS] (9).
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { resultsDir, scratchDir } from './support/paths.mjs';
import { readMetadata } from './support/sonitag.mjs';
import { fixed, markdownTable } from './support/tables.mjs';

const rounds = Number(process.argv[2] ?? 9);
const dir = join(scratchDir, 'durations');
mkdirSync(dir, { recursive: true });
mkdirSync(resultsDir, { recursive: true });
const at = (name) => join(dir, name);
const run = (command, args) => execFileSync(command, args, { stdio: ['ignore', 'ignore', 'inherit'] });

// Music-like noise that varies, so that a VBR encoder varies its frames: pink noise under a tremolo.
const noise = (path, seconds, rate = 44100) =>
  run('sox', ['-R', '-n', '-r', String(rate), '-c', '2', '-b', '16', path, 'synth', String(seconds), 'pinknoise', 'tremolo', '0.3', '90']);
noise(at('a.wav'), 600);
noise(at('half.wav'), 300, 48000);
run('lame', ['--quiet', '-V', '4', '-t', at('a.wav'), at('vbr_no_xing.mp3')]);
run('ffmpeg', ['-loglevel', 'error', '-y', '-i', at('a.wav'), '-c:a', 'aac', '-b:a', '96k', '-f', 'adts', at('adts.aac')]);
run('opusenc', ['--quiet', '--bitrate', '48', '--serial', '1', at('half.wav'), at('first.opus')]);
run('opusenc', ['--quiet', '--bitrate', '48', '--serial', '2', at('half.wav'), at('second.opus')]);
writeFileSync(at('chained.opus'), Buffer.concat([readFileSync(at('first.opus')), readFileSync(at('second.opus'))]));
// Encoded from a pipe to a pipe: the encoder can neither know the sample count first nor write it after.
execFileSync('sh', ['-c', `sox "${at('a.wav')}" -t raw - | flac --silent --force-raw-format --endian=little --sign=signed ` +
  `--channels=2 --bps=16 --sample-rate=44100 -o - - 2>/dev/null > "${at('no_count.flac')}"`]);

const files = {
  'MP3 VBR without Xing': at('vbr_no_xing.mp3'),
  ADTS: at('adts.aac'),
  'chained Opus (2 links)': at('chained.opus'),
  'FLAC without a sample count': at('no_count.flac'),
};
const options = { headers: {}, exact: { duration: 'exact' } };

async function perCall(path, option, n) {
  const started = process.hrtime.bigint();
  for (let i = 0; i < n; i++) await readMetadata(path, option);
  return Number(process.hrtime.bigint() - started) / 1e9 / n;
}

const rows = [];
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
for (const [name, path] of Object.entries(files)) {
  const [headers, exact] = [(await readMetadata(path)).audio, (await readMetadata(path, options.exact)).audio];
  const times = { headers: [], exact: [] };
  for (let r = 0; r < rounds; r++) {
    for (const which of r % 2 ? ['exact', 'headers'] : ['headers', 'exact']) times[which].push(await perCall(path, options[which], 20));
  }
  const off = headers.durationMs === undefined ? 'none' : `${fixed(((headers.durationMs - exact.durationMs) / exact.durationMs) * 100, 2)} %`;
  rows.push([name, `${fixed(statSync(path).size / 1e6, 1)} MB`, `${fixed(median(times.headers) * 1e3, 2)} ms`,
    `${fixed(median(times.exact) * 1e3, 2)} ms`, `${fixed(median(times.exact) / median(times.headers), 1)}×`,
    `${fixed(exact.durationMs / 1000, 3)} s (${exact.durationExact ? 'exact' : 'estimate'})`, off]);
}
const report = [
  `## duration: 'exact' on 10-minute files (${rounds} rounds of 20 calls, the median; load average ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')})`,
  '',
  markdownTable(['file', 'size', 'headers', "duration: 'exact'", 'exact ÷ headers', 'length', 'headers\' estimate off by'], rows),
  '',
].join('\n');
rmSync(dir, { recursive: true, force: true });
writeFileSync(join(resultsDir, 'durations.md'), report);
process.stdout.write(report);
