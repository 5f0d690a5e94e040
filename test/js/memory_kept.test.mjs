// Covers a caller keeps keep no more than themselves alive: a cover that is nearly all of the
// block it was read into shares it; a cover beside other pictures, or a thumbnail, is copied out
// of the tag's block. So the memory kept is what the collector counts for the Buffers (their
// lengths, in process.memoryUsage().external; the little a shared block holds beyond its cover is
// reported to the collector apart, which that figure does not show), and it is all given back
// when they are collected. In a child process run with --expose-gc
// (test/js/helpers/kept_pictures.mjs).
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';

import { fixturePath, scratch } from './helpers/files.mjs';
import { runNode } from './helpers/run_node.mjs';

const script = fileURLToPath(new URL('./helpers/kept_pictures.mjs', import.meta.url));

test('kept covers hold their own bytes, and what their Buffers keep alive is known to the collector', async (t) => {
  const dir = scratch(t);
  const { code, stdout, stderr } = await runNode(['--expose-gc', script, fixturePath('plain.mp3'), dir.path('')]);
  assert.equal(code, 0, stderr);
  const result = JSON.parse(stdout);
  for (const [name, { kept, intact, external, rss, left }] of Object.entries(result)) {
    assert.ok(intact, `${name}: a kept Buffer lost its bytes`);
    assert.ok(Math.abs(external - kept) < 64 * 1024, `${name}: external grew by ${external} for ${kept} bytes kept`);
    // The tags' blocks are not kept: for the covers beside others they hold several times the
    // bytes kept. What RSS adds beyond them is the pages of the copies, the eighth of a shared
    // block, and what the allocators and the pool keep of what the reads let go.
    assert.ok(rss < kept * 1.25 + (4 << 20), `${name}: RSS grew by ${rss} for ${kept} bytes kept`);
    assert.ok(Math.abs(left) < 64 * 1024, `${name}: external still ${left} above the start once collected`);
  }
});
