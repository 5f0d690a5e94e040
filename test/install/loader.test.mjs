// Which add-on the package loads, in a copy of the package laid out as each kind of install
// leaves it: a prebuild alone, a build from source beside it, neither, and a prebuild that the
// system cannot load. Each is loaded in a child process, as a program loads the package.
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { runNode } from '../js/helpers/run_node.mjs';

const require = createRequire(import.meta.url);
const root = fileURLToPath(new URL('../../', import.meta.url));
const { addonPath, platformName } = require(join(root, 'addon.js'));
const addon = addonPath();
const platform = platformName();

function packageCopy(t, { prebuild, built }) {
  const dir = mkdtempSync(join(tmpdir(), 'sonitag-loader-'));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  for (const file of ['index.js', 'addon.js']) copyFileSync(join(root, file), join(dir, file));
  const put = (path, contents) => {
    mkdirSync(join(dir, path, '..'), { recursive: true });
    if (contents === 'addon') copyFileSync(addon, join(dir, path));
    else writeFileSync(join(dir, path), contents);
  };
  if (prebuild) put(`prebuilds/${platform}/sonitag.node`, prebuild);
  if (built) put('build/Release/sonitag.node', built);
  return dir;
}

// Loads the copy and reports which file it took and whether readTags is there, or the error.
async function load(dir) {
  const { stdout, stderr, code } = await runNode(['-e', `
    try {
      const sonitag = require(${JSON.stringify(join(dir, 'index.js'))});
      const file = require(${JSON.stringify(join(dir, 'addon.js'))}).addonPath();
      console.log(JSON.stringify({ file, readTags: typeof sonitag.readTags }));
    } catch (error) {
      console.log(JSON.stringify({ message: error.message, cause: error.cause?.code }));
    }`]);
  assert.equal(code, 0, stderr);
  return JSON.parse(stdout);
}

test('a prebuild alone is loaded', async (t) => {
  const dir = packageCopy(t, { prebuild: 'addon' });
  assert.deepEqual(await load(dir), { file: join(dir, 'prebuilds', platform, 'sonitag.node'), readTags: 'function' });
});

test('an add-on built from source comes before the prebuild', async (t) => {
  const dir = packageCopy(t, { prebuild: 'not an add-on', built: 'addon' });
  assert.deepEqual(await load(dir), { file: join(dir, 'build', 'Release', 'sonitag.node'), readTags: 'function' });
});

test('with neither, the error names the platform and the command that builds from source', async (t) => {
  const dir = packageCopy(t, {});
  const { message } = await load(dir);
  assert.ok(message.startsWith(`sonitag has no prebuilt add-on for ${platform}, and none was built in ${dir}; `), message);
  assert.ok(message.endsWith(`zlib): node ${JSON.stringify(join(dir, 'scripts', 'install.js'))}`), message);
});

test('a prebuild that does not load says so, and how to build from source', async (t) => {
  const dir = packageCopy(t, { prebuild: 'not an add-on' });
  const { message, cause } = await load(dir);
  assert.ok(message.startsWith(`The prebuilt add-on for ${platform} does not load here (`), message);
  assert.ok(message.endsWith(`zlib): node ${JSON.stringify(join(dir, 'scripts', 'install.js'))}`), message);
  assert.equal(cause, 'ERR_DLOPEN_FAILED');
});
