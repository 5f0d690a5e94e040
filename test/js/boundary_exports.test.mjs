import test from 'node:test';
import assert from 'node:assert/strict';

import { addon, sonitag, exportOrder } from './helpers/sonitag.mjs';

test('the add-on defines the ten functions in table order', () => {
  assert.deepEqual(Object.getOwnPropertyNames(addon), exportOrder);
  for (const name of exportOrder) assert.equal(typeof addon[name], 'function', name);
});

test('the package entry re-exports the same functions in the same order', () => {
  assert.deepEqual(Object.keys(sonitag), exportOrder);
  for (const name of exportOrder) assert.equal(sonitag[name], addon[name], name);
});
