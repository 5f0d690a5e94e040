// The kill test of the saves (test/js/saves_killed.test.mjs) with many more kills: the same six
// layouts, loops and checks, and the MP3 with a second hard link. Run it from the package root once
// the add-on is built (`npm ci`):
//
//   node bench/kill_saves.mjs [KILLS]
//
// KILLS is the number of kills of each loop: 300 by default, some 8,000 kills in all. It prints
// what each loop's kills left, and stops with an error at the first file that the first call after
// a kill does not see as the old file or the new one.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { bigAudioKinds, makeBigAudio } from '../test/js/helpers/big_audio.mjs';
import { killRounds, toggleLoops } from '../test/js/helpers/kill_rounds.mjs';

const kills = Number(process.argv[2] ?? 300);
const dir = mkdtempSync(join(tmpdir(), 'sonitag-kills-'));
const report = (label, loop, seen) => console.log(`${label}, ${loop.name}: ${kills} kills left A ${seen.A} times, `
  + `B ${seen.B} times, the file halfway ${seen.halfway} times (finished or taken back by the next call), `
  + `a new file of a replacement ${seen.newFiles} times`);
try {
  for (const [kind, { label, tagAtEnd }] of Object.entries(bigAudioKinds)) {
    for (const [index, loop] of (await toggleLoops(makeBigAudio(dir, kind), { tagAtEnd })).entries()) {
      report(label, loop, await killRounds(join(dir, `${kind}-${index}`), `song.${kind}`, loop, kills));
    }
  }
  const linked = makeBigAudio(dir, 'mp3', 'linked');
  for (const [index, loop] of (await toggleLoops(linked, { hardLinked: true })).entries()) {
    report('MP3 with a second hard link', loop, await killRounds(join(dir, `linked-${index}`), 'song.mp3', loop, kills, { hardLinked: true }));
  }
} finally {
  rmSync(dir, { recursive: true, force: true });
}
