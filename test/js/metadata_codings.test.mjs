// The codings of PCM in QuickTime and of WAV beyond PCM, RF64 and BW64 WAV files through every
// function, and durations that the headers claim but the data does not hold
// (test/fixtures/make_codings.sh), against what ffprobe reads and ffmpeg decodes.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { fixture, fixturePath, fixturesDir, scratch } from './helpers/files.mjs';
import { sonitag } from './helpers/sonitag.mjs';
import { audioMd5 } from './helpers/wav_aiff_tools.mjs';

const dir = join(fixturesDir, 'codings');
const claims = ['comm_claims_more.aiff', 'fact_claims_more.wav', 'xing_cut_short.mp3'];

function ffprobeStream(path) {
  const run = spawnSync('ffprobe', ['-v', 'error', '-select_streams', 'a:0', '-show_streams', '-show_format', '-of', 'json', path],
    { encoding: 'utf8' });
  assert.equal(run.status, 0, `ffprobe failed on ${path}: ${run.stderr}`);
  const { streams, format } = JSON.parse(run.stdout);
  return { ...streams[0], format };
}

// The milliseconds of audio ffmpeg decodes from the file.
function decodedMs(path, sampleRate) {
  const run = spawnSync('ffmpeg', ['-v', 'error', '-i', path, '-map', '0:a:0', '-ac', '1', '-f', 's16le', '-'], { maxBuffer: 1 << 26 });
  assert.equal(run.status, 0, `ffmpeg failed on ${path}: ${run.stderr}`);
  return (run.stdout.length / 2) * 1000 / sampleRate;
}

// ffprobe's codec names, and ours.
function codecOf(name) {
  if (/^pcm_[su]/.test(name)) return 'PCM';
  if (name.startsWith('pcm_f')) return 'IEEE float';
  return { pcm_alaw: 'A-law', pcm_mulaw: 'mu-law', adpcm_ima_wav: 'IMA ADPCM', adpcm_ms: 'Microsoft ADPCM' }[name];
}

test('PCM in QuickTime and the WAV codings: the codec, its sample size and the length ffmpeg reads', async () => {
  const names = readdirSync(dir).filter((name) => !claims.includes(name)).sort();
  assert.ok(names.some((name) => name.endsWith('.mov')) && names.some((name) => name.endsWith('.wav')));
  for (const name of names) {
    const path = join(dir, name);
    const metadata = await sonitag.readMetadata(path);
    assert.deepEqual(await sonitag.readMetadataFromBuffer(readFileSync(path)), metadata, name);
    const { audio } = metadata;
    const stream = ffprobeStream(path);
    assert.equal(metadata.container, name.endsWith('.mov') ? 'MP4' : 'WAV', name);
    assert.equal(metadata.codec, codecOf(stream.codec_name), `${name}: ffprobe reads ${stream.codec_name}`);
    assert.equal(audio.lossless, ['PCM', 'IEEE float'].includes(metadata.codec), name);
    // ffprobe's raw bits are the valid bits where a container sample is larger.
    const bits = Number(stream.bits_per_raw_sample) || stream.bits_per_sample;
    assert.equal(audio.bitsPerSample, bits, name);
    assert.equal(audio.sampleRate, Number(stream.sample_rate), name);
    assert.equal(audio.channels, stream.channels, name);
    assert.equal(audio.durationExact, true, name);
    assert.ok(Number.isInteger(audio.durationMs), `${name}: ${audio.durationMs} ms`);
    const decoded = decodedMs(path, audio.sampleRate);
    assert.ok(Math.abs(audio.durationMs - decoded) <= 0.5, `${name}: ${audio.durationMs} ms, ffmpeg decodes ${decoded} ms`);
  }
});

test('a header that claims more audio than the data holds gives the length of the data, not exact', async () => {
  for (const name of claims) {
    const path = join(dir, name);
    const stream = ffprobeStream(path);
    const decoded = decodedMs(path, Number(stream.sample_rate));
    for (const options of [undefined, { duration: 'exact' }]) {
      const { audio } = await sonitag.readMetadata(path, options);
      assert.equal(audio.durationExact, false, name);
      if (name.endsWith('.mp3')) {
        // The share of the bytes the Xing header counts: an estimate of the frames that are there.
        assert.ok(Math.abs(audio.durationMs - decoded) < decoded * 0.15, `${name}: ${audio.durationMs} ms, ffmpeg decodes ${decoded} ms`);
      } else {
        assert.equal(audio.durationMs, decoded, name);
      }
    }
  }
  // ffprobe believes the headers: the patch and the cut did make them claim twice the audio.
  for (const name of ['comm_claims_more.aiff', 'xing_cut_short.mp3']) {
    const stream = ffprobeStream(join(dir, name));
    const claimed = Number(stream.duration) * 1000;
    assert.ok(claimed > 1.8 * decodedMs(join(dir, name), Number(stream.sample_rate)), `${name}: ffprobe reads ${claimed} ms`);
  }
});

test('a length the headers do not give is not exact, unless a scan found it', async () => {
  // STREAMINFO of 0 samples: the encoder wrote to a pipe.
  const flac = fixturePath('durations/flac_no_sample_count.flac');
  const headers = (await sonitag.readMetadata(flac)).audio;
  assert.equal(headers.durationMs, undefined);
  assert.equal(headers.durationExact, false);
  const scanned = (await sonitag.readMetadata(flac, { duration: 'exact' })).audio;
  assert.equal(scanned.durationExact, true);
  assert.ok(scanned.durationMs > 0);
  // A WAV file cut after its fmt chunk: neither a fact count nor data.
  const bytes = fixture('codings/alaw.wav');
  const { audio, codec } = await sonitag.readMetadataFromBuffer(bytes.subarray(0, bytes.indexOf('fact')));
  assert.equal(codec, 'A-law');
  assert.equal(audio.durationMs, undefined);
  assert.equal(audio.durationExact, false);
});

// The 64-bit sizes of the ds64 chunk that follows the container header.
const ds64 = (bytes) => ({ riff: Number(bytes.readBigUInt64LE(20)), data: Number(bytes.readBigUInt64LE(28)) });

function ffprobeTags(path) {
  const { format } = ffprobeStream(path);
  return { tags: format.tags ?? {}, durationMs: Number(format.duration) * 1000 };
}

test('RF64 and BW64 files are read and saved by every function, their ds64 sizes kept right', async (t) => {
  const work = scratch(t);
  const cover = fixture('cover.png');
  for (const name of ['rf64.wav', 'bw64.wav']) {
    const original = fixture(`codings/${name}`);
    const before = ds64(original);
    assert.equal(before.riff, original.length - 8, name);
    assert.equal(original.readUInt32LE(4), 0xFFFFFFFF, name);
    const md5 = audioMd5(fixturePath(`codings/${name}`));
    assert.deepEqual(await sonitag.readTags(fixturePath(`codings/${name}`)), {}, name);
    assert.equal(await sonitag.readCoverImageFromFile(fixturePath(`codings/${name}`)), null, name);

    const path = work.copy(`codings/${name}`, name);
    await sonitag.writeTags(path, { title: 'Wide title', artists: ['Wide artist'] });
    await sonitag.writeCoverImageToFile(path, cover);
    const written = readFileSync(path);
    assert.equal(written.toString('latin1', 0, 4), name.slice(0, 4).toUpperCase(), name);
    assert.equal(written.readUInt32LE(4), 0xFFFFFFFF, name);
    assert.deepEqual(ds64(written), { riff: written.length - 8, data: before.data }, name);
    assert.equal(audioMd5(path), md5, name);
    const read = await sonitag.readTags(path);
    assert.equal(read.title, 'Wide title', name);
    assert.deepEqual(read.artists, ['Wide artist'], name);
    assert.deepEqual(await sonitag.readCoverImageFromFile(path), cover, name);
    const metadata = await sonitag.readMetadata(path);
    assert.equal(metadata.container, 'WAV');
    assert.deepEqual(metadata.tags.map((tag) => tag.format), ['ID3v2.4'], name);
    const probed = ffprobeTags(path);
    assert.equal(probed.tags.title, 'Wide title', name);
    assert.equal(probed.tags.artist, 'Wide artist', name);
    assert.equal(probed.durationMs, metadata.audio.durationMs, name);

    // The buffer forms give the same file.
    let buffer = await sonitag.writeTagsToBuffer(original, { title: 'Wide title', artists: ['Wide artist'] });
    buffer = await sonitag.writeCoverImageToBuffer(buffer, cover);
    assert.deepEqual(buffer, written, name);
    assert.deepEqual(await sonitag.readCoverImageFromBuffer(buffer), cover, name);

    await sonitag.clearTags(path);
    const cleared = readFileSync(path);
    assert.deepEqual(ds64(cleared), { riff: cleared.length - 8, data: before.data }, name);
    assert.deepEqual(await sonitag.readTags(path), {}, name);
    assert.deepEqual(await sonitag.clearTagsToBuffer(buffer), cleared, name);
    assert.equal(audioMd5(path), md5, name);
  }
});

test('an RF64 file keeps its RIFF INFO list through a save', async (t) => {
  const path = scratch(t).copy('codings/rf64_info.wav', 'rf64_info.wav');
  assert.equal((await sonitag.readMetadata(path)).common.title, 'RF64 title');
  await sonitag.writeTags(path, { album: 'Album' });
  const bytes = readFileSync(path);
  assert.equal(ds64(bytes).riff, bytes.length - 8);
  const { common, tags } = await sonitag.readMetadata(path);
  assert.deepEqual(tags.map((tag) => tag.format), ['RIFF INFO', 'ID3v2.4']);
  assert.equal(common.title, 'RF64 title');
  assert.equal(common.album, 'Album');
  // ffprobe prefers the INFO list of a WAV file to its ID3v2 chunk.
  assert.equal(ffprobeTags(path).tags.title, 'RF64 title');
});
