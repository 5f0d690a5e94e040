// The floor of a read (floor/floor.c), as a contender of its own: what any reader that hands back
// a fresh record and a fresh cover Buffer must spend. Where each file's cover lies and what its
// record holds are found before the timing, with sonitag; the floor parses nothing.
import { readFileSync } from 'node:fs';

import { buildFloor } from '../support/floor_addon.mjs';
import { makeRecord, planOf } from '../support/floor_plans.mjs';

export const kinds = null;

const floor = buildFloor();
floor.init(makeRecord);
const plans = new Map();

export async function setup() {
  const { files } = JSON.parse(readFileSync(process.argv[5], 'utf8'));
  for (const file of files) plans.set(file.path, await planOf(floor, file));
}

export async function read(path) {
  const record = await floor.read(path, plans.get(path));
  return { title: record.title, coverBytes: record.image.data.length };
}
