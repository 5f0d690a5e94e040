// readMetadata's audio properties of each encoder's file (test/fixtures/properties), through the
// boundary: a path and a Buffer of the same file give the same record, and its codec, rate and
// channels are those ffprobe reads, its duration within the encoder delay and padding that ffprobe
// keeps and we remove. The closer comparison with ffprobe and mutagen, value by value, is the
// core suite's (audio_properties_oracles_test.cpp).
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { fixturesDir } from './helpers/files.mjs';
import { sonitag } from './helpers/sonitag.mjs';

const dir = join(fixturesDir, 'properties');
const files = readdirSync(dir).sort();

// ffprobe's codec names, and ours.
const codecOf = (name) =>
  name.startsWith('pcm_') ? 'PCM' : {
    mp3: 'MP3', aac: 'AAC', alac: 'ALAC', flac: 'FLAC', vorbis: 'Vorbis', opus: 'Opus', speex: 'Speex',
    wavpack: 'WavPack', musepack8: 'Musepack SV8', musepack7: 'Musepack SV7', ape: "Monkey's Audio", tta: 'TTA',
    wmav1: 'WMA 1', wmav2: 'WMA 2',
  }[name];

// LAME's delay and padding together stay under two frames of 1152 samples at 44.1 kHz.
const delayAndPaddingMs = 60;

function ffprobeStream(path) {
  const run = spawnSync('ffprobe', ['-v', 'error', '-select_streams', 'a:0', '-show_streams', '-show_format', '-of', 'json', path],
    { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`ffprobe failed on ${path}: ${run.stderr}`);
  const { streams, format } = JSON.parse(run.stdout);
  return { ...streams[0], formatDuration: format.duration };
}

test('each encoder\'s file: a path and a Buffer agree, and ffprobe reads the same stream', async () => {
  assert.ok(files.length >= 20);
  for (const name of files) {
    const path = join(dir, name);
    const fromPath = await sonitag.readMetadata(path);
    const fromBuffer = await sonitag.readMetadataFromBuffer(readFileSync(path));
    assert.deepEqual(fromPath.audio, fromBuffer.audio, name);
    assert.equal(fromPath.codec, fromBuffer.codec, name);

    const stream = ffprobeStream(path);
    const { audio } = fromPath;
    assert.equal(fromPath.codec, codecOf(stream.codec_name), name);
    assert.equal(audio.sampleRate, Number(stream.sample_rate), name);
    assert.equal(audio.channels, stream.channels, name);
    const ffprobeMs = 1000 * Number(stream.duration ?? stream.formatDuration);
    // ffprobe has no duration for Musepack SV8, and estimates an MP3 without a length header
    // from its bitrate, which the core suite compares with its frame count instead.
    if (Number.isFinite(ffprobeMs) && ffprobeMs > 0 && audio.durationExact) {
      assert.ok(Math.abs(audio.durationMs - ffprobeMs) <= delayAndPaddingMs, `${name}: ${audio.durationMs} ms, ffprobe ${ffprobeMs} ms`);
    }
    assert.ok(audio.bitrate > 0, name);
    assert.equal(typeof audio.durationExact, 'boolean', name);
  }
});
