import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';

import { addon, addonPath, sonitag, exportOrder, functionOrder } from './helpers/sonitag.mjs';

test('the add-on defines its functions in table order, readMetadata and its Buffer form after the ten, then the containers', () => {
  assert.deepEqual(Object.getOwnPropertyNames(addon), exportOrder);
  for (const name of functionOrder) assert.equal(typeof addon[name], 'function', name);
  assert.ok(Array.isArray(addon.containers));
});

test('the package entry re-exports the same functions and containers in the same order', () => {
  assert.deepEqual(Object.keys(sonitag), exportOrder);
  for (const name of exportOrder) assert.equal(sonitag[name], addon[name], name);
});

test('the module entry is the only function the add-on exports', () => {
  const symbols = execFileSync('nm', ['-D', '--defined-only', addonPath], { encoding: 'utf8' })
    .split('\n')
    .filter(Boolean)
    .map((line) => line.trim().split(/\s+/));
  const functions = symbols.filter(([, type]) => type === 'T' || type === 'W').map(([, , name]) => name);
  assert.deepEqual(functions, ['napi_register_module_v1']);
  // Nothing of the library's own namespace, functions or data, is visible.
  assert.deepEqual(symbols.filter(([, , name]) => name.includes('sonitag')), []);
});
