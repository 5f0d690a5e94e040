// Files that players play though their tags or containers are damaged or unusual (make_damaged.sh):
// each reads as mutagen and ffprobe read it, readMetadata says what the read stepped over, and a
// write and a clear keep the decoded audio as ffmpeg decodes it and leave a file that mutagen reads.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { fixture, fixturePath, scratch } from './helpers/files.mjs';
import { needsFfmpegAndMutagen } from './helpers/mp4_tools.mjs';
import sonitag from './helpers/sonitag.mjs';

const titleScript = fileURLToPath(new URL('./helpers/mutagen_title.py', import.meta.url));

// mutagen's title and artists of a file; with `copyTo`, a copy that mutagen saved is left there.
function mutagenTitle(path, copyTo) {
  const run = spawnSync('/usr/bin/python3', [titleScript, path, ...(copyTo ? [copyTo] : [])], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`mutagen failed on ${path}: ${run.stderr}`);
  return JSON.parse(run.stdout);
}

// The title and artist ffprobe reads, from the container or from any stream (an Ogg file's audio
// stream), or null when ffprobe cannot read the file.
function ffprobeTitle(path) {
  const run = spawnSync('ffprobe', ['-v', 'quiet', '-show_entries', 'format_tags:stream_tags', '-of', 'json', path],
    { encoding: 'utf8' });
  const info = run.status === 0 ? JSON.parse(run.stdout) : {};
  if (!info.format) return null;
  const tags = [info.format.tags ?? {}, ...(info.streams ?? []).map((stream) => stream.tags ?? {})];
  const field = (key) => tags.map((t) => Object.entries(t).find(([k]) => k.toLowerCase() === key)?.[1]).find(Boolean);
  return { title: field('title'), artist: field('artist') };
}

// The MD5 of a stream of the file as ffmpeg decodes it, or null when ffmpeg cannot.
function decodedMd5(path, stream = 'a') {
  const run = spawnSync('ffmpeg', ['-v', 'error', '-i', path, '-map', `0:${stream}`, '-f', 'md5', '-'], { encoding: 'utf8' });
  return run.status === 0 && run.stdout.startsWith('MD5=') ? run.stdout.trim() : null;
}

// Each file with the texts of what a read steps over in it.
const files = {
  'damaged_junk_frame_id.mp3': ['ID3v2: Failed to parse a frame ID: 0x9a017a21'],
  'damaged_frame_past_tag.mp3': ['ID3v2: Encountered an invalid item size, either too big or too small to be valid'],
  'damaged_zero_size_frame.mp3': ['ID3v2: Frame `TALB` is empty'],
  'damaged_two_comment_blocks.flac': ['Flac: Streams are only allowed one Vorbis Comments block per stream'],
  'damaged_short_block_length.flac': ['Flac: Found a metadata block whose length disagrees with its content'],
  'damaged_cut_picture.flac': ['Picture: Encountered invalid data'],
  'theora_vorbis.ogg': [],
  'streamed_size_0.wav': [],
  'streamed_size_ffffffff.wav': [],
};

describe('files that play though damaged', needsFfmpegAndMutagen, () => {
  for (const [name, stepped] of Object.entries(files)) {
    test(`${name}: read as mutagen reads it`, async () => {
      const oracle = mutagenTitle(fixturePath(name));
      const tags = await sonitag.readTags(fixturePath(name));
      assert.equal(tags.title, oracle.title);
      for (const artist of oracle.artists) assert.ok(tags.artists.includes(artist), artist);
      // Where mutagen misses a field (the second comment block of a FLAC file), ffprobe reads it.
      const probed = ffprobeTitle(fixturePath(name));
      if (probed) {
        assert.equal(tags.title, probed.title);
        assert.ok(tags.artists.includes(probed.artist), `ffprobe's ${probed.artist}`);
      }
      const { warnings } = await sonitag.readMetadata(fixturePath(name));
      assert.deepEqual(warnings.map((warning) => warning.text), stepped);
      assert.deepEqual(await sonitag.readTagsFromBuffer(fixture(name)), tags);
    });

    test(`${name}: a write and a clear keep the decoded audio and read back in mutagen`, async (t) => {
      const dir = scratch(t);
      // ffmpeg plays the file as it is, or, where it cannot (a block length it trusts leads it
      // astray), as mutagen's save of it repairs it.
      let original = decodedMd5(fixturePath(name));
      if (!original) {
        mutagenTitle(fixturePath(name), dir.path(`mutagen-${name}`));
        original = decodedMd5(dir.path(`mutagen-${name}`));
      }
      assert.ok(original, 'ffmpeg decodes the file or mutagen\'s save of it');
      const video = name.endsWith('.ogg') ? decodedMd5(fixturePath(name), 'v') : null;

      const written = dir.copy(name, `written-${name}`);
      await sonitag.writeTags(written, { title: 'Written Title', artists: ['Written Artist'] });
      const cleared = dir.copy(name, `cleared-${name}`);
      await sonitag.clearTags(cleared);
      for (const path of [written, cleared]) {
        assert.equal(decodedMd5(path), original, path);
        if (video) assert.equal(decodedMd5(path, 'v'), video, `${path}: the video stream`);
        assert.deepEqual((await sonitag.readMetadata(path)).warnings, [], `${path}: nothing left to step over`);
      }
      assert.deepEqual(mutagenTitle(written), { title: 'Written Title', artists: ['Written Artist'] });
      assert.equal(mutagenTitle(cleared).title, null);
      // The buffer forms save the same bytes.
      const record = { title: 'Written Title', artists: ['Written Artist'] };
      assert.deepEqual(await sonitag.writeTagsToBuffer(fixture(name), record), readFileSync(written));
      assert.deepEqual(await sonitag.clearTagsToBuffer(fixture(name)), readFileSync(cleared));
    });
  }
});
