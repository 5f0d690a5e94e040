// sonitag write FILE... [--FIELD VALUE]... [--lyrics-file FILE] [--custom NAME=VALUE]...
//   [--picture KIND=IMAGE]... [--remove FIELD]... [--id3v2.3] [--other-tags HOW] [--padding HOW]
//   [--jobs N]
// One option for each common field the library exports (`fields`), written through writeMetadata.
import { readFile } from 'node:fs/promises';

import { fields, writeMetadata } from '../../index.mjs';
import { forEachInFlight } from '../support/in_flight.mjs';
import { imageMimeType } from '../support/image_kind.mjs';
import { EXIT_FILE_FAILED, EXIT_OK, UsageError, reportFailure } from '../support/report.mjs';

const kebab = (name) => name.replace(/[A-Z]/g, (letter) => `-${letter.toLowerCase()}`);

// A field's option: its name in kebab case, a list's in the singular, a group's fields after the
// group's name ("--replaygain-track-gain", "--musicbrainz-artist-id"); the front cover is --cover.
export function optionName(field) {
  if (field.type === 'image') return 'cover';
  const parts = field.name.split('.');
  let leaf = kebab(parts.at(-1));
  if (field.type === 'string[]') leaf = leaf.replace(/s$/, '');
  return parts.length > 1 ? `${parts[0].toLowerCase()}-${leaf}` : leaf;
}

// The fields by option name, and the groups of fields ("replayGain").
export const fieldOptions = new Map(fields.map((field) => [optionName(field), field]));
const groups = [...new Set(fields.filter((field) => field.name.includes('.')).map((field) => field.name.split('.')[0]))];

// The picture kinds by name, in the order of their numbers (ID3v2's picture types).
export const pictureKinds = [
  'other', 'file-icon', 'other-icon', 'front', 'back', 'leaflet', 'media', 'lead-artist', 'artist', 'conductor', 'band',
  'composer', 'lyricist', 'recording-location', 'during-recording', 'during-performance', 'video-capture', 'fish',
  'illustration', 'band-logo', 'publisher-logo',
];
const otherTagsChoices = ['update', 'keep', 'remove'];
const paddingChoices = ['reuse', 'exact'];

export const options = {
  ...Object.fromEntries([...fieldOptions].map(([name, field]) => [name, { type: 'string', multiple: field.type === 'string[]' }])),
  'lyrics-file': { type: 'string' },
  custom: { type: 'string', multiple: true },
  picture: { type: 'string', multiple: true },
  remove: { type: 'string', multiple: true },
  'id3v2.3': { type: 'boolean' },
  'other-tags': { type: 'string' },
  padding: { type: 'string' },
  jobs: { type: 'string' },
};

const UINT32_MAX = 4294967295;

function wholeNumber(text, option, most = UINT32_MAX) {
  if (!/^\d+$/.test(text) || Number(text) > most) {
    throw new UsageError(`--${option} takes a whole number from 0 to ${most}, not "${text}"`);
  }
  return Number(text);
}

// "N", "N/M" or "/M".
export function parsePosition(text, option) {
  const match = /^(\d*)(?:\/(\d+))?$/.exec(text);
  if (!match || (match[1] === '' && match[2] === undefined)) {
    throw new UsageError(`--${option} takes N, N/M or /M, not "${text}"`);
  }
  const position = {};
  if (match[1] !== '') position.no = wholeNumber(match[1], option);
  if (match[2] !== undefined) position.of = wholeNumber(match[2], option);
  return position;
}

function flag(text, option) {
  if (['yes', 'true', '1'].includes(text)) return true;
  if (['no', 'false', '0'].includes(text)) return false;
  throw new UsageError(`--${option} takes yes or no, not "${text}"`);
}

function choice(text, option, choices) {
  if (!choices.includes(text)) throw new UsageError(`--${option} takes ${choices.join(', ')}, not "${text}"`);
  return text;
}

// An image file, refused before any FILE is touched when it is none: a text file stored as a
// picture would read back as an image.
async function image(path, option) {
  let data;
  try {
    data = await readFile(path);
  } catch (error) {
    throw new UsageError(`cannot read the ${option === 'cover' ? 'cover' : 'picture'}: ${error.message}`);
  }
  const mimeType = imageMimeType(data);
  if (mimeType === undefined) {
    throw new UsageError(`--${option} takes a JPEG, PNG, GIF, BMP or TIFF image; "${path}" is none of them`);
  }
  return { data, mimeType };
}

async function valueOf(field, option, given) {
  switch (field.type) {
    case 'string':
    case 'string[]': return given;
    case 'number': return wholeNumber(given, option);
    case 'boolean': return flag(given, option);
    case 'position': return parsePosition(given, option);
    default: return image(given, option);
  }
}

// Sets `value` at a field's name, a group's field inside its group.
function put(changes, name, value) {
  const [group, leaf] = name.split('.');
  if (leaf === undefined) changes[name] = value;
  else (changes[group] ??= {})[leaf] = value;
}

// "NAME=VALUE" and "KIND=FILE".
function split(text, option, what) {
  const at = text.indexOf('=');
  if (at <= 0) throw new UsageError(`--${option} takes ${what}, not "${text}"`);
  return [text.slice(0, at), text.slice(at + 1)];
}

function pictureKind(text) {
  if (/^\d+$/.test(text)) return wholeNumber(text, 'picture', 255);
  const kind = pictureKinds.indexOf(text);
  if (kind < 0) throw new UsageError(`--picture takes a kind of ${pictureKinds.join(', ')} or a number, not "${text}"`);
  return kind;
}

// What `--remove` names: an option's name, a field's own name, a group of fields, the pictures or
// custom:NAME, as the path of the property to set to null.
function removedPath(text) {
  if (text === 'pictures') return ['pictures'];
  if (text.startsWith('custom:') && text.length > 'custom:'.length) return ['custom', text.slice('custom:'.length)];
  const field = fieldOptions.get(text) ?? fields.find((candidate) => candidate.name === text);
  if (field) return field.name.split('.');
  const group = groups.find((name) => name.toLowerCase() === text.toLowerCase());
  if (group) return [group];
  const named = [...[...fieldOptions.keys()].slice(0, 3), '...', ...groups.map((name) => name.toLowerCase())];
  throw new UsageError(`--remove takes a field or group (${named.join(', ')}), pictures or custom:NAME, not "${text}"`);
}

function remove(changes, text) {
  const path = removedPath(text);
  let parent = changes;
  for (const part of path.slice(0, -1)) {
    if (parent[part] === null) return;  // the whole group goes already
    parent = parent[part] ??= {};
  }
  if (parent[path.at(-1)] !== undefined) throw new UsageError(`--remove ${text} takes away what another option writes`);
  parent[path.at(-1)] = null;
}

// The changes to write, with only what the command line gives.
export async function changesFromOptions(values) {
  const changes = {};
  for (const [option, field] of fieldOptions) {
    if (values[option] !== undefined) put(changes, field.name, await valueOf(field, option, values[option]));
  }
  if (values['lyrics-file'] !== undefined) {
    if (values.lyrics !== undefined) throw new UsageError('--lyrics and --lyrics-file do not go together');
    try {
      changes.lyrics = await readFile(values['lyrics-file'], 'utf8');
    } catch (error) {
      throw new UsageError(`cannot read the lyrics: ${error.message}`);
    }
  }
  for (const text of values.custom ?? []) {
    const [name, value] = split(text, 'custom', 'NAME=VALUE');
    ((changes.custom ??= {})[name] ??= []).push(value);
  }
  for (const text of values.picture ?? []) {
    const [kind, path] = split(text, 'picture', 'KIND=IMAGE');
    (changes.pictures ??= []).push({ kind: pictureKind(kind), ...(await image(path, 'picture')) });
  }
  for (const text of values.remove ?? []) remove(changes, text);
  return changes;
}

export function writeOptionsFrom(values) {
  const options = {};
  if (values['id3v2.3']) options.id3v2Version = 3;
  if (values['other-tags'] !== undefined) options.otherTags = choice(values['other-tags'], 'other-tags', otherTagsChoices);
  if (values.padding !== undefined) options.padding = choice(values.padding, 'padding', paddingChoices);
  return options;
}

export async function run(files, values) {
  if (files.length === 0) throw new UsageError('write needs at least one FILE');
  const writeOptions = writeOptionsFrom(values);
  const changes = await changesFromOptions(values);
  if (Object.keys(changes).length === 0) throw new UsageError('write needs at least one field to write');
  const jobs = values.jobs === undefined ? 16 : wholeNumber(values.jobs, 'jobs', 4096);
  if (jobs === 0) throw new UsageError('--jobs takes a number from 1 to 4096');
  // Written many at once; failures are reported in the order of the files.
  const failures = new Map();
  await forEachInFlight(files, jobs, async (file) => {
    try {
      await writeMetadata(file, changes, writeOptions);
    } catch (error) {
      failures.set(file, error);
    }
  });
  for (const file of files) if (failures.has(file)) reportFailure(file, failures.get(file));
  return failures.size > 0 ? EXIT_FILE_FAILED : EXIT_OK;
}
