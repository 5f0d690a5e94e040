// Saves on one path at the same time, from calls in flight together, from worker threads and from
// processes: they are made one after another, each whole, so the file ends as the buffer forms make
// it for one order of the saves, with the audio it had.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { dirname } from 'node:path';
import { createInterface } from 'node:readline';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { Worker } from 'node:worker_threads';

import { fixture, flacAudio, mpegAudio, scratch, sha1 } from './helpers/files.mjs';
import { chunkDigests } from './helpers/mp4_tools.mjs';
import { filesOfEveryOrder, saveOnBuffer, saveOnPath } from './helpers/save_calls.mjs';

const server = new URL('./helpers/save_server.mjs', import.meta.url);

// Saves that move the audio: a 2 MiB cover comes and goes, so a save takes long enough to overlap.
const moving = [
  ['writeTags', { title: 'A', image: 'big' }],
  ['writeTags', { title: 'B' }],
  ['clearTags'],
  ['writeCoverImageToFile', 'small'],
];
// Saves that each change a field of an M4A whose moov is last to a text of the same length: every
// one is written in place.
const fields = { title: 'Title X', album: 'Album X', comment: 'Comment X' };
const sameLength = [
  ['writeTags', { title: 'Title A' }],
  ['writeTags', { album: 'Album B' }],
  ['writeTags', { comment: 'Comment C' }],
  ['writeTags', { title: 'Title D' }],
];

const layouts = [
  { label: 'MP3', start: () => fixture('mutagen_v24.mp3'), saves: moving, audio: (bytes) => sha1(mpegAudio(bytes)) },
  { label: 'FLAC', start: () => fixture('flac_mutagen.flac'), saves: moving, audio: (bytes) => sha1(flacAudio(bytes)) },
  { label: 'M4A with moov last, saved in place',
    start: () => saveOnBuffer(['writeTags', fields], fixture('m4a_moov_end.m4a')),
    saves: sameLength, audio: chunkDigests, inPlace: true },
];

// Each way starts one saver a save; `saveAll` starts them together and resolves with their errors.
const ways = {
  'calls in flight together': {
    rounds: 20,
    start: () => ({
      saveAll: (path, saves) => Promise.all(saves.map((save) => saveOnPath(save, path).then(() => null))),
      close() {},
    }),
  },
  'worker threads': { rounds: 15, start: (count) => servers(count, workerServer) },
  processes: { rounds: 10, start: (count) => servers(count, processServer) },
};

function workerServer() {
  const worker = new Worker(server);
  return {
    request: (request) => {
      worker.postMessage(request);
      return once(worker, 'message').then(([reply]) => reply);
    },
    close: () => worker.terminate(),
  };
}

function processServer() {
  const child = spawn(process.execPath, [fileURLToPath(server)], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: child.stdout })[Symbol.asyncIterator]();
  return {
    request: (request) => {
      child.stdin.write(`${JSON.stringify(request)}\n`);
      return lines.next().then(({ value }) => JSON.parse(value));
    },
    close: () => child.stdin.end(),
  };
}

function servers(count, startServer) {
  const started = Array.from({ length: count }, startServer);
  return {
    saveAll: (path, saves) => Promise.all(saves.map((save, index) => started[index].request({ path, save }))),
    close: () => Promise.all(started.map((one) => one.close())),
  };
}

for (const layout of layouts) {
  for (const [way, { rounds, start }] of Object.entries(ways)) {
    test(`${layout.label}: saves from ${way} end as one order of whole saves, ${rounds} rounds`, async (t) => {
      const original = await layout.start();
      const orders = await filesOfEveryOrder(original, layout.saves);
      const audio = layout.audio(original);
      const path = scratch(t).write('song', original);
      const savers = start(layout.saves.length);
      t.after(() => savers.close());
      const endings = new Set();
      for (let round = 1; round <= rounds; ++round) {
        writeFileSync(path, original);
        const inode = statSync(path).ino;
        assert.deepEqual(await savers.saveAll(path, layout.saves), layout.saves.map(() => null));
        const saved = readFileSync(path);
        const order = orders.findIndex((file) => file.equals(saved));
        assert.notEqual(order, -1, `round ${round}: the file (${saved.length} bytes) is no order of the saves`);
        endings.add(sha1(saved));
        assert.deepEqual(layout.audio(saved), audio);
        assert.deepEqual(readdirSync(dirname(path)), ['song'], 'no temporary file is left');
        if (layout.inPlace) assert.equal(statSync(path).ino, inode, 'saved in place');
      }
      t.diagnostic(`${endings.size} different endings in ${rounds} rounds`);
    });
  }
}
