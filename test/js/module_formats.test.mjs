// The package as its callers load it: `require` and `import` by its own name, and its types.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { fixturePath } from './helpers/files.mjs';
import { exportOrder } from './helpers/sonitag.mjs';

const packageDir = fileURLToPath(new URL('../../', import.meta.url));
const mp3 = JSON.stringify(fixturePath('mutagen_v24.mp3'));

// Runs from inside the package, so that its name resolves through its own `exports` map.
function runInPackage(args) {
  const run = spawnSync(process.execPath, args, { cwd: packageDir, encoding: 'utf8' });
  return { code: run.status, stdout: run.stdout, stderr: run.stderr };
}

test('require and import by name give the same functions of one add-on', () => {
  const esm = runInPackage(['--input-type=module', '-e', `
    import * as named from 'sonitag';
    import sonitag from 'sonitag';
    import { createRequire } from 'node:module';
    const required = createRequire(${JSON.stringify(`${packageDir}index.js`)})('sonitag');
    const names = Object.keys(named).filter((name) => name !== 'default');
    console.log(JSON.stringify({
      names,
      same: names.every((name) => named[name] === required[name] && sonitag[name] === required[name]),
      title: (await named.readTags(${mp3})).title,
    }));
  `]);
  assert.equal(esm.code, 0, esm.stderr);
  const { names, same, title } = JSON.parse(esm.stdout);
  assert.deepEqual(names.sort(), [...exportOrder].sort());
  assert.equal(same, true);
  assert.equal(title, 'Mutagen Title \u00e9');

  const cjs = runInPackage(['-e', `
    const sonitag = require('sonitag');
    sonitag.readTags(${mp3}).then((tags) => console.log(Object.keys(sonitag).join(), tags.title));
  `]);
  assert.equal(cjs.code, 0, cjs.stderr);
  assert.equal(cjs.stdout, `${exportOrder.join()} Mutagen Title \u00e9\n`);
});

test('the exports map points each condition at a file that exists', () => {
  const require = createRequire(`${packageDir}index.js`);
  const { exports } = require('./package.json');
  for (const condition of ['types', 'import', 'require']) {
    assert.ok(require.resolve(`./${exports['.'][condition]}`), condition);
  }
  assert.equal(require.resolve('sonitag'), `${packageDir}index.js`);
});

test('index.d.ts types a usage file for ES module and CommonJS callers', () => {
  const tsc = createRequire(`${packageDir}index.js`).resolve('typescript/bin/tsc');
  const run = spawnSync(process.execPath, [tsc, '-p', `${packageDir}test/types`], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stdout + run.stderr);
});
