// sonitag write FILE... [--title T] [--artist A]... [--album A] [--year N] [--genre G]
//   [--track N[/M]] [--disc N[/M]] [--album-artist A]... [--comment C] [--cover IMAGE]
import { readFile } from 'node:fs/promises';

import { writeTags } from '../../index.mjs';
import { imageMimeType } from '../support/image_kind.mjs';
import { EXIT_FILE_FAILED, EXIT_OK, UsageError, reportFailure } from '../support/report.mjs';

export const options = {
  title: { type: 'string' },
  artist: { type: 'string', multiple: true },
  album: { type: 'string' },
  year: { type: 'string' },
  genre: { type: 'string' },
  track: { type: 'string' },
  disc: { type: 'string' },
  'album-artist': { type: 'string', multiple: true },
  comment: { type: 'string' },
  cover: { type: 'string' },
};

const UINT32_MAX = 4294967295;

function wholeNumber(text, option) {
  if (!/^\d+$/.test(text) || Number(text) > UINT32_MAX) {
    throw new UsageError(`--${option} takes a whole number from 0 to ${UINT32_MAX}, not "${text}"`);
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

// The record to merge, with only the fields given on the command line.
export async function recordFromOptions(values) {
  const record = {};
  if (values.title !== undefined) record.title = values.title;
  if (values.artist !== undefined) record.artists = values.artist;
  if (values.album !== undefined) record.album = values.album;
  if (values.year !== undefined) record.year = wholeNumber(values.year, 'year');
  if (values.genre !== undefined) record.genre = values.genre;
  if (values.track !== undefined) record.track = parsePosition(values.track, 'track');
  if (values['album-artist'] !== undefined) record.albumArtists = values['album-artist'];
  if (values.comment !== undefined) record.comment = values.comment;
  if (values.disc !== undefined) record.disc = parsePosition(values.disc, 'disc');
  if (values.cover !== undefined) {
    let data;
    try {
      data = await readFile(values.cover);
    } catch (error) {
      throw new UsageError(`cannot read the cover: ${error.message}`);
    }
    // Checked before any FILE is touched: a text file stored as a cover would read back as an image.
    const mimeType = imageMimeType(data);
    if (mimeType === undefined) {
      throw new UsageError(`--cover takes a JPEG, PNG, GIF, BMP or TIFF image; "${values.cover}" is none of them`);
    }
    record.image = { data, mimeType };
  }
  return record;
}

export async function run(files, values) {
  if (files.length === 0) throw new UsageError('write needs at least one FILE');
  const record = await recordFromOptions(values);
  if (Object.keys(record).length === 0) throw new UsageError('write needs at least one field to write');
  let failed = false;
  for (const file of files) {
    try {
      await writeTags(file, record);
    } catch (error) {
      reportFailure(file, error);
      failed = true;
    }
  }
  return failed ? EXIT_FILE_FAILED : EXIT_OK;
}
