// 20,000 calls one after another in a child process: after a warm-up its resident memory stays
// flat, so no call leaks its copies, its result or its thread-safe function; and the process ends
// by itself, with nothing left holding its loop.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { test } from 'node:test';

import { fixturePath } from './helpers/files.mjs';
import { packageEntryPath } from './helpers/sonitag.mjs';

const CALLS = 20000;
const WARM_UP = 2000;
// Far below what one leaked copy of the 100 KB file per call would add (about 1.8 GB).
const ALLOWED_GROWTH = 48 << 20;

const script = `
  const { copyFileSync, mkdtempSync, readFileSync, rmSync } = require('node:fs');
  const { join } = require('node:path');
  const { tmpdir } = require('node:os');
  const sonitag = require(${JSON.stringify(packageEntryPath)});
  const big = readFileSync(${JSON.stringify(fixturePath('vorbis_big_picture.ogg'))});
  const cover = readFileSync(${JSON.stringify(fixturePath('cover.png'))});
  const dir = mkdtempSync(join(tmpdir(), 'sonitag-rss-'));
  const path = join(dir, 'big.ogg');
  copyFileSync(${JSON.stringify(fixturePath('vorbis_big_picture.ogg'))}, path);
  const calls = [
    () => sonitag.writeTagsToBuffer(Buffer.from(big), { title: 'T', image: { data: Buffer.from(cover) } }),
    () => sonitag.readCoverImageFromBuffer(Buffer.from(big)),
    () => sonitag.readTags(path),
    () => sonitag.writeTags(path, { comment: 'C' }),
    () => sonitag.readCoverImageFromFile(path),
    () => sonitag.clearTagsToBuffer(Buffer.from(big)),
    () => sonitag.readTagsFromBuffer(Buffer.from('not audio')).catch((e) => e),
    () => sonitag.readMetadata(path),
    () => sonitag.readMetadataFromBuffer(Buffer.from(big)),
  ];
  const settle = async (from, to) => { for (let i = from; i < to; i++) await calls[i % calls.length](); };
  const rss = () => { for (let i = 0; i < 4; i++) gc(); return process.memoryUsage.rss(); };
  (async () => {
    await settle(0, ${WARM_UP});
    const warm = rss();
    await settle(${WARM_UP}, ${CALLS});
    const end = rss();
    rmSync(dir, { recursive: true, force: true });
    console.log(JSON.stringify({ warm, end }));
  })();`;

test(`${CALLS} calls one after another keep the resident memory flat`, () => {
  const run = spawnSync(process.execPath, ['--expose-gc', '-e', script], { encoding: 'utf8', timeout: 300_000 });
  assert.equal(run.signal, null, 'the process did not end by itself');
  assert.equal(run.status, 0, run.stderr);
  const { warm, end } = JSON.parse(run.stdout);
  assert.ok(end - warm < ALLOWED_GROWTH, `grew by ${((end - warm) / 1048576).toFixed(1)} MiB after the warm-up`);
});
