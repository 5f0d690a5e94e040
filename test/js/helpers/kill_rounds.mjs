// Saves killed at random moments: a child toggles a file between two states A and B by path saves
// (helpers/toggle_saves.mjs) and is SIGKILLed after a random delay, again and again. A kill during
// a write in place may leave the file halfway, with the record that finishes it: after every kill
// the first sonitag call on the file must see A or B, byte for byte, and the file must then be A or
// B, with no record left; only a new file of a replacement may wait beside it, until the next save
// in the directory removes it. At the end ffmpeg decodes the audio the loop began with, and mutagen
// reads the file. Used by the kill test and, with many more kills, by bench/kill_saves.mjs.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { linkSync, mkdirSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';

import { mutagenAvailable, mutagenReads } from './mutagen.mjs';
import { saveOnBuffer, saveOnPath } from './save_calls.mjs';
import sonitag from './sonitag.mjs';

const toggleScript = fileURLToPath(new URL('./toggle_saves.mjs', import.meta.url));

// A loop between A and the file that `toB` makes of it; `toA` must lead back to A.
async function toggleLoop(name, inPlace, A, toA, toB) {
  return { name, inPlace, A, B: await saveOnBuffer(toB, A), saves: { A: toA, B: toB } };
}

// The loops on a file made from `source`: a 2 MiB cover added and cleared, which moves the audio
// both ways; a cover put in the place of another of the same size, which moves nothing but changes
// many pages, written in place through a record; a title changed for one of the same length,
// written in place with one write; and a title that grows, which where the tag follows the audio
// (`tagAtEnd`) is written in place through a record. A file with another hard link (`hardLinked`)
// keeps its place in every loop: its audio moves within it, under a record.
export async function toggleLoops(source, { tagAtEnd = false, hardLinked = false } = {}) {
  const clear = ['clearTags'];
  const coverA = ['writeCoverImageToFile', 'pages'];
  const titleA = ['writeTags', { title: 'Title A' }];
  const loops = [
    await toggleLoop('a 2 MiB cover added and cleared', tagAtEnd || hardLinked, await saveOnBuffer(clear, source), clear,
      ['writeTags', { title: 'Grown', image: 'big' }]),
    await toggleLoop('a title that grows', tagAtEnd || hardLinked, await saveOnBuffer(titleA, source), titleA,
      ['writeTags', { title: `Title B, ${'much longer '.repeat(400)}` }]),
  ];
  if (hardLinked) return loops;
  return [
    ...loops,
    await toggleLoop('a cover swapped for another of its size', true, await saveOnBuffer(coverA, source), coverA,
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

// What a kill left beside the file, once a sonitag call has looked at it: nothing but new files of
// replacements, which the next save in the directory removes.
function leftovers(dir, name) {
  return readdirSync(dir).filter((entry) => entry !== name);
}

function assertOnlyNewFiles(others, name, when) {
  const newFile = new RegExp(`^\\.${name.replace(/[.]/g, '\\.')}\\.sonitag-[A-Za-z0-9]{6}\\.tmp$`);
  assert.ok(others.length <= 1 && others.every((entry) => newFile.test(entry)),
    `${when} left ${JSON.stringify(others)} beside ${name}`);
}

// Runs `kills` kills of a loop on `dir`/`name` (a directory of its own; with `hardLinked`, the file
// has a second name in a directory beside it) and gives back how often the file was A and B after
// a kill, how many kills left a file halfway that the first call finished or took back, and how
// many left a new file of a replacement.
export async function killRounds(dir, name, loop, kills, { hardLinked = false } = {}) {
  mkdirSync(dir, { recursive: true });
  const path = join(dir, name);
  if (hardLinked) {
    writeFileSync(path, loop.A);
    mkdirSync(`${dir}-link`, { recursive: true });
    rmSync(join(`${dir}-link`, name), { force: true });
    linkSync(path, join(`${dir}-link`, name));
  }
  const roundTrip = await timeOneRoundTrip(path, loop);
  const seen = { A: 0, B: 0, halfway: 0, newFiles: 0 };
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
      const left = readFileSync(path);
      const halfway = !left.equals(loop.A) && !left.equals(loop.B);
      await sonitag.readTags(path);
      const bytes = readFileSync(path);
      state = bytes.equals(loop.A) ? 'A' : bytes.equals(loop.B) ? 'B' : null;
      assert.ok(state, `${loop.name}: after kill ${round} and a read the file (${bytes.length} bytes) is neither A `
        + `(${loop.A.length} bytes) nor B (${loop.B.length} bytes)`);
      ++seen[state];
      if (halfway) ++seen.halfway;
      const others = leftovers(dir, name);
      assertOnlyNewFiles(others, name, `kill ${round}`);
      seen.newFiles += others.length;
    }
  } finally {
    next.child.kill('SIGKILL');
    await next.closed;
  }
  // One more save in the directory removes what the last kill left.
  await saveOnPath(loop.saves[state === 'A' ? 'B' : 'A'], path);
  assert.deepEqual(leftovers(dir, name), [], `${loop.name}: a save after the kills left files beside ${name}`);
  // The file the kills leave plays the audio the loop began with, and the oracles read it.
  assert.equal(decodedAudio(path), decodedAudio(join(dir, 'A'), loop.A), `${loop.name}: the audio changed`);
  if (mutagenAvailable) assert.ok(mutagenReads(path), `${loop.name}: mutagen cannot read the file`);
  return seen;
}

// The md5 of the audio ffmpeg decodes from `path` (written first from `bytes`, when given).
function decodedAudio(path, bytes) {
  if (bytes) writeFileSync(path, bytes);
  const run = spawnSync('ffmpeg', ['-v', 'error', '-i', path, '-map', '0:a', '-f', 'md5', '-'], { encoding: 'utf8' });
  assert.equal(run.status, 0, `ffmpeg cannot decode ${path}: ${run.stderr}`);
  if (bytes) rmSync(path);
  return run.stdout.trim();
}
