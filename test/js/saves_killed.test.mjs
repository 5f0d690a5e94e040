// Saves killed by SIGKILL at random moments, in six layouts, when the save moves the audio, when
// it writes in place with one write or through a record, and when a file with a second hard link
// has its audio moved within it: after every kill the first sonitag call sees the old file or the
// new one, byte for byte, and afterwards nothing of the save is left beside it.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { bigAudioKinds, makeBigAudio, needsFfmpeg } from './helpers/big_audio.mjs';
import { scratch } from './helpers/files.mjs';
import { killRounds, toggleLoops } from './helpers/kill_rounds.mjs';
import { topLevelAtoms } from './helpers/mp4_tools.mjs';

// Kills of each loop: a loop that moves the audio has two long saves to be killed in.
const kills = { moved: 16, inPlace: 8 };

for (const [kind, { label, tagAtEnd }] of Object.entries(bigAudioKinds)) {
  test(`${label}: saves killed at random moments leave the old file or the new one`, needsFfmpeg, async (t) => {
    const dir = scratch(t);
    const source = makeBigAudio(dir.path(''), kind);
    if (kind.startsWith('m4a')) assert.equal(topLevelAtoms(source).indexOf('moov') === 1, kind === 'm4a-moov-first');
    for (const [index, loop] of (await toggleLoops(source, { tagAtEnd })).entries()) {
      const seen = await killRounds(dir.path(`loop-${index}`), `song.${kind}`, loop, kills[loop.inPlace ? 'inPlace' : 'moved']);
      t.diagnostic(`${loop.name}: ${JSON.stringify(seen)}`);
    }
  });
}

test('MP3 with a second hard link: saves killed while its audio moves within it', needsFfmpeg, async (t) => {
  const dir = scratch(t);
  const source = makeBigAudio(dir.path(''), 'mp3');
  for (const [index, loop] of (await toggleLoops(source, { hardLinked: true })).entries()) {
    const seen = await killRounds(dir.path(`linked-${index}`), 'song.mp3', loop, kills.moved, { hardLinked: true });
    t.diagnostic(`${loop.name}: ${JSON.stringify(seen)}`);
  }
});
