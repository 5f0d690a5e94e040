// readMetadata's duration: 'exact' on the files whose headers give no exact length
// (test/fixtures/make_durations.sh), against the samples ffmpeg decodes from each: MPEG audio
// without a Xing header, ADTS, chained Opus and Vorbis (each link decoded on its own and the
// links summed, as its links may differ in rate), two Vorbis streams multiplexed (the first one
// counts), and FLAC without a sample count. The headers alone give these files no exact length;
// for a file whose headers give one, the scan changes nothing.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { fixturesDir, fixturePath, scratch } from './helpers/files.mjs';
import { sonitag } from './helpers/sonitag.mjs';

const dir = join(fixturesDir, 'durations');

// The links of a chained Ogg file: a stream's first page after a page that is no first page
// begins the next one.
function oggLinks(bytes) {
  const links = [];
  let start = 0;
  let inFirstPages = false;
  for (let at = 0; at + 27 <= bytes.length;) {
    const first = (bytes[at + 5] & 0x02) !== 0;
    if (first && !inFirstPages && at > 0) {
      links.push(bytes.subarray(start, at));
      start = at;
    }
    inFirstPages = first;
    const segments = bytes[at + 26];
    let body = 0;
    for (let i = 0; i < segments; i++) body += bytes[at + 27 + i];
    at += 27 + segments + body;
  }
  links.push(bytes.subarray(start));
  return links;
}

// The milliseconds of the first audio stream of a file, as ffmpeg decodes it.
function decodedMs(path) {
  const rate = spawnSync('ffprobe', ['-v', 'error', '-select_streams', 'a:0', '-show_entries', 'stream=sample_rate', '-of', 'csv=p=0', path],
    { encoding: 'utf8' });
  const decoded = spawnSync('ffmpeg', ['-v', 'error', '-i', path, '-map', '0:a:0', '-ac', '1', '-f', 's16le', '-'],
    { maxBuffer: 1 << 28 });
  assert.equal(decoded.status, 0, `ffmpeg failed on ${path}: ${decoded.stderr}`);
  return (decoded.stdout.length / 2) * 1000 / Number(rate.stdout);
}

test("duration: 'exact' gives the length ffmpeg decodes where the headers give none exact", async (t) => {
  const work = scratch(t);
  const names = readdirSync(dir).sort();
  assert.ok(names.length >= 6);
  for (const name of names) {
    const path = join(dir, name);
    const bytes = readFileSync(path);
    let expected = 0;
    if (name.startsWith('chained')) {
      const links = oggLinks(bytes);
      assert.equal(links.length, 2, name);
      links.forEach((link, i) => {
        const part = work.write(`${i}-${name}`, link);
        expected += decodedMs(part);
      });
    } else {
      expected = decodedMs(path);
    }
    const headers = (await sonitag.readMetadata(path)).audio;
    assert.ok(headers.durationMs === undefined || !headers.durationExact, `${name}: the headers alone give ${headers.durationMs} ms as exact`);
    for (const audio of [(await sonitag.readMetadata(path, { duration: 'exact' })).audio,
      (await sonitag.readMetadataFromBuffer(bytes, { duration: 'exact' })).audio]) {
      assert.equal(audio.durationExact, true, name);
      assert.ok(Math.abs(audio.durationMs - expected) < 1, `${name}: ${audio.durationMs} ms, ffmpeg decodes ${expected} ms`);
      assert.ok(audio.bitrate > 0, name);
    }
  }
});

test("duration: 'exact' reads what the headers give where they give it exact", async () => {
  for (const name of ['properties/lame_vbr.mp3', 'properties/flac.flac', 'properties/opusenc.opus', 'properties/ffmpeg_aac.m4a',
    'properties/sox_16.wav', 'properties/ffmpeg.tta', 'properties/ffmpeg.wma', 'mutagen_v24.mp3']) {
    const path = fixturePath(name);
    assert.deepEqual((await sonitag.readMetadata(path, { duration: 'exact' })).audio, (await sonitag.readMetadata(path)).audio, name);
  }
});
