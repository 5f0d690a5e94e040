// Saves killed by SIGKILL at random moments, in five layouts, both when the save moves the audio
// and when it writes in place: after every kill the file is the old file or the new one, byte for
// byte, and at most a temporary file of the save is left beside it.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { bigAudioKinds, makeBigAudio, needsFfmpeg } from './helpers/big_audio.mjs';
import { scratch } from './helpers/files.mjs';
import { killRounds, toggleLoops } from './helpers/kill_rounds.mjs';
import { topLevelAtoms } from './helpers/mp4_tools.mjs';

// Kills of each loop: the loop that moves the audio has two long saves to be killed in.
const kills = { moved: 20, inPlace: 8 };

for (const [kind, { label }] of Object.entries(bigAudioKinds)) {
  test(`${label}: saves killed at random moments leave the old file or the new one`, needsFfmpeg, async (t) => {
    const dir = scratch(t);
    const source = makeBigAudio(dir.path(''), kind);
    if (kind.startsWith('m4a')) assert.equal(topLevelAtoms(source).indexOf('moov') === 1, kind === 'm4a-moov-first');
    for (const loop of await toggleLoops(source)) {
      const where = loop.inPlace ? 'inPlace' : 'moved';
      const seen = await killRounds(dir.path(where), `song.${kind}`, loop, kills[where]);
      t.diagnostic(`${loop.name}: ${JSON.stringify(seen)}`);
    }
  });
}
