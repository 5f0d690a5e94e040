// Saves killed at random moments: a child toggles a file between two states A and B by path saves
// (helpers/toggle_saves.mjs) and is SIGKILLed after a random delay, again and again. After every
// kill the file must be A or B byte for byte, and nothing but one temporary file of the save may
// be left beside it. Used by the kill test and, with many more kills, by bench/kill_saves.mjs.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';

import { saveOnBuffer, saveOnPath } from './save_calls.mjs';

const toggleScript = fileURLToPath(new URL('./toggle_saves.mjs', import.meta.url));

// A loop between A and the file that `toB` makes of it; `toA` must lead back to A.
async function toggleLoop(name, inPlace, A, toA, toB) {
  return { name, inPlace, A, B: await saveOnBuffer(toB, A), saves: { A: toA, B: toB } };
}

// The loops on a file made from `source`: a 2 MiB cover added and cleared again, which moves the
// audio both ways; a cover put in the place of another of the same size, which moves nothing but
// changes more than one page, too much for one write in place; and a title changed for one of the
// same length, which is written in place.
export async function toggleLoops(source) {
  const clear = ['clearTags'];
  const coverA = ['writeCoverImageToFile', 'pages'];
  const titleA = ['writeTags', { title: 'Title A' }];
  return [
    await toggleLoop('a 2 MiB cover added and cleared', false, await saveOnBuffer(clear, source), clear,
      ['writeTags', { title: 'Grown', image: 'big' }]),
    await toggleLoop('a cover swapped for another of its size', false, await saveOnBuffer(coverA, source), coverA,
      ['writeCoverImageToFile', 'otherPages']),
    await toggleLoop('a title of the same length', true, await saveOnBuffer(titleA, source), titleA,
      ['writeTags', { title: 'Title B' }]),
  ];
}

// The loop's saves on a path must give the bytes of the buffer forms, and keep the file (in
// place) or replace it as the loop expects; otherwise its kills would not test what they claim.
// Gives back the milliseconds of the round trip.
async function timeOneRoundTrip(path, loop) {
  writeFileSync(path, loop.A);
  const began = performance.now();
  const inode = statSync(path).ino;
  await saveOnPath(loop.saves.B, path);
  assert.equal(statSync(path).ino === inode, loop.inPlace, `${loop.name}: saved in place`);
  assert.ok(readFileSync(path).equals(loop.B), `${loop.name}: the path save gives B`);
  await saveOnPath(loop.saves.A, path);
  const roundTrip = performance.now() - began;
  assert.ok(readFileSync(path).equals(loop.A), `${loop.name}: the path save gives A again`);
  return roundTrip;
}

// Starts a toggling child; once `ready` has resolved, `go(state)` sets it saving.
function startToggling(path, saves) {
  const child = spawn(process.execPath, [toggleScript, path, JSON.stringify(saves)],
    { stdio: ['pipe', 'pipe', 'pipe'] });
  const closed = new Promise((resolve) => child.once('close', (code, signal) => resolve(signal)));
  let stderr = '';
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  const ready = new Promise((resolve, reject) => {
    let stdout = '';
    child.stdout.on('data', (chunk) => {
      stdout += chunk;
      if (stdout === 'ready\n') resolve();
    });
    closed.then(() => reject(new Error(`the toggling child ended before it was killed: ${stderr}`)));
  });
  ready.catch(() => {});  // the last child started is killed before anyone waits for it
  return { child, ready, closed, go: (state) => child.stdin.write(`${state}\n`), stderr: () => stderr };
}

// What a kill left in `dir` besides the file `name`: a temporary file of the save at the most.
function takeLeftovers(dir, name, round) {
  const temporary = new RegExp(`^\\.${name.replace(/[.]/g, '\\.')}\\.sonitag-[A-Za-z0-9]{6}\\.tmp$`);
  const others = readdirSync(dir).filter((entry) => entry !== name);
  assert.ok(others.length <= 1 && others.every((entry) => temporary.test(entry)),
    `kill ${round} left ${JSON.stringify(others)} beside ${name}`);
  for (const entry of others) rmSync(join(dir, entry));
  return others.length;
}

// Runs `kills` kills of a loop on `dir`/`name` (a directory of its own) and gives back how often
// the file was A and B after a kill, and how many kills left a temporary file.
export async function killRounds(dir, name, loop, kills) {
  mkdirSync(dir, { recursive: true });
  const path = join(dir, name);
  const roundTrip = await timeOneRoundTrip(path, loop);
  const seen = { A: 0, B: 0, temporaryFiles: 0 };
  let state = 'A';
  // The next child starts while the current one saves, so that its start costs no time.
  let next = startToggling(path, loop.saves);
  try {
    for (let round = 1; round <= kills; ++round) {
      const current = next;
      await current.ready;
      current.go(state);
      next = startToggling(path, loop.saves);
      // Within two round trips from the start of the loop, so that kills land in both saves.
      await sleep(Math.random() * Math.max(2 * roundTrip, 2));
      current.child.kill('SIGKILL');
      assert.equal(await current.closed, 'SIGKILL', `the toggling child ended by itself: ${current.stderr()}`);
      seen.temporaryFiles += takeLeftovers(dir, name, round);
      const bytes = readFileSync(path);
      state = bytes.equals(loop.A) ? 'A' : bytes.equals(loop.B) ? 'B' : null;
      assert.ok(state, `${loop.name}: after kill ${round} the file (${bytes.length} bytes) is neither A `
        + `(${loop.A.length} bytes) nor B (${loop.B.length} bytes)`);
      ++seen[state];
    }
  } finally {
    next.child.kill('SIGKILL');
    await next.closed;
  }
  return seen;
}
