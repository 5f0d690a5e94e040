// The kill test of the saves (test/js/saves_killed.test.mjs) with many more kills: the same five
// layouts, loops and checks. Run it from the package root once the add-on is built (`npm ci`):
//
//   node bench/kill_saves.mjs [KILLS]
//
// KILLS is the number of kills of each of the ten loops: 300 by default, 3,000 kills in all, some
// seven minutes on 15 cores. It prints what each loop's kills left, and stops with an error at the
// first file that is neither the old file nor the new one.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { bigAudioKinds, makeBigAudio } from '../test/js/helpers/big_audio.mjs';
import { killRounds, toggleLoops } from '../test/js/helpers/kill_rounds.mjs';

const kills = Number(process.argv[2] ?? 300);
const dir = mkdtempSync(join(tmpdir(), 'sonitag-kills-'));
try {
  for (const [kind, { label }] of Object.entries(bigAudioKinds)) {
    for (const [index, loop] of (await toggleLoops(makeBigAudio(dir, kind))).entries()) {
      const seen = await killRounds(join(dir, `${kind}-${index}`), `song.${kind}`, loop, kills);
      console.log(`${label}, ${loop.name}: ${kills} kills left A ${seen.A} times, B ${seen.B} times, `
        + `a temporary file ${seen.temporaryFiles} times`);
    }
  }
} finally {
  rmSync(dir, { recursive: true, force: true });
}
