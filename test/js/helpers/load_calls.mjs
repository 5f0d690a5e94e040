// Mixed calls for the load tests: every function, on several containers, with successes and
// failures, each with the outcome it must settle with. Used on the main thread and in workers.
import { copyFileSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parentPort, workerData, isMainThread } from 'node:worker_threads';

import { fixturePath } from './files.mjs';
import { sonitag, notAudio } from './sonitag.mjs';

const sources = ['mutagen_v24.mp3', 'flac_mutagen.flac', 'm4a_moov_end.m4a', 'vorbis_oggenc.ogg', 'ffmpeg_info.wav'];
const cover = readFileSync(fixturePath('cover.png'));

// A cleared tag reads with every field absent, or the artist lists empty where the tag stays.
const isEmpty = (record) => Object.values(record).every((v) => Array.isArray(v) && v.length === 0);

// Starts `count` calls at once and gives back how many settled as they must, and the first
// one that did not.
export async function runMixedCalls(count) {
  const dir = mkdtempSync(join(tmpdir(), 'sonitag-load-'));
  try {
    const audio = sources.map((name) => readFileSync(fixturePath(name)));
    // What each source reads as, one call at a time; under load every read must give the same.
    const expected = [];
    for (const bytes of audio) expected.push(JSON.stringify(await sonitag.readTagsFromBuffer(bytes)));
    const expectedMetadata = [];
    for (const bytes of audio) expectedMetadata.push(JSON.stringify(await sonitag.readMetadataFromBuffer(bytes)));
    // Each path call has a file of its own, so that no two calls change the same file.
    const copy = (i) => {
      const path = join(dir, `${i}-${sources[i % sources.length]}`);
      copyFileSync(fixturePath(sources[i % sources.length]), path);
      return path;
    };
    const checks = [];
    for (let i = 0; i < count; i++) {
      const bytes = audio[i % audio.length];
      const title = `Title ${i}`;
      switch (i % 9) {
        case 0: checks.push(sonitag.readTagsFromBuffer(bytes).then((r) => JSON.stringify(r) === expected[i % audio.length])); break;
        case 1: checks.push(sonitag.writeTagsToBuffer(bytes, { title })
          .then((out) => sonitag.readTagsFromBuffer(out)).then((r) => r.title === title)); break;
        case 2: checks.push(sonitag.clearTagsToBuffer(bytes)
          .then((out) => sonitag.readTagsFromBuffer(out)).then(isEmpty)); break;
        case 3: checks.push(sonitag.writeCoverImageToBuffer(bytes, cover)
          .then((out) => sonitag.readCoverImageFromBuffer(out)).then((c) => c.equals(cover))); break;
        case 4: {
          const path = copy(i);
          checks.push(sonitag.writeTags(path, { title }).then(() => sonitag.readTags(path)).then((r) => r.title === title));
          break;
        }
        case 5: {
          const path = copy(i);
          checks.push(sonitag.writeCoverImageToFile(path, cover)
            .then(() => sonitag.readCoverImageFromFile(path)).then((c) => c.equals(cover)));
          break;
        }
        case 6: checks.push(sonitag.readTagsFromBuffer(notAudio())
          .then(() => false, (e) => e.code === 'GenericFailure' && e.message === 'Failed to read audio file')); break;
        case 7: checks.push(sonitag.clearTags(join(dir, 'missing.mp3'))
          .then(() => false, (e) => e.message === 'Failed to open file: No such file or directory (os error 2)')); break;
        default: checks.push(sonitag.readMetadataFromBuffer(bytes)
          .then((r) => JSON.stringify(r) === expectedMetadata[i % audio.length])); break;
      }
    }
    const outcomes = await Promise.allSettled(checks);
    const wrong = outcomes.findIndex((o) => o.status !== 'fulfilled' || o.value !== true);
    return {
      right: outcomes.filter((o) => o.status === 'fulfilled' && o.value === true).length,
      firstWrong: wrong < 0 ? null : { index: wrong, outcome: String(outcomes[wrong].reason ?? outcomes[wrong].value) },
    };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

if (!isMainThread && workerData?.loadCalls) parentPort.postMessage(await runMixedCalls(workerData.loadCalls));
