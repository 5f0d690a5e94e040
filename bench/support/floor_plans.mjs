// What the floor add-on is told of each file before it is timed, and the record it builds.
import { readFileSync } from 'node:fs';

import { readTags } from './sonitag.mjs';

// The record the floor hands back, built the way sonitag documents it: present fields only, in
// record order.
export function makeRecord(title, artists, album, year, genre, trackNo, trackOf, albumArtists, comment, discNo,
  discOf, data, mimeType, description) {
  const r = {};
  title === undefined || (r.title = title);
  r.artists = artists;
  album === undefined || (r.album = album);
  year === undefined || (r.year = year);
  genre === undefined || (r.genre = genre);
  trackNo === undefined && trackOf === undefined || (r.track = position(trackNo, trackOf));
  r.albumArtists = albumArtists;
  comment === undefined || (r.comment = comment);
  discNo === undefined && discOf === undefined || (r.disc = position(discNo, discOf));
  const image = { data };
  mimeType === undefined || (image.mimeType = mimeType);
  description === undefined || (image.description = description);
  r.image = image;
  return r;
}

function position(no, of) {
  const p = {};
  no === undefined || (p.no = no);
  of === undefined || (p.of = of);
  return p;
}

// Where the file's cover lies (an Ogg cover is base64: the floor takes the pages), what its record
// holds, and the runs of bytes the C reader reads (the floor's own walk): the floor's plan number.
export async function planOf(floor, file) {
  const tags = await readTags(file.path);
  const cover = tags.image.data;
  const coverAt = file.kind === 'opus' ? -1 : readFileSync(file.path).indexOf(cover.subarray(0, 256));
  if (file.kind !== 'opus' && coverAt < 0) throw new Error(`cover not found in ${file.path}`);
  const fields = {
    ...tags, trackNo: tags.track?.no, trackOf: tags.track?.of, discNo: tags.disc?.no, discOf: tags.disc?.of,
    mimeType: tags.image.mimeType, description: tags.image.description,
  };
  return floor.prepare(file.kind, coverAt, cover.length, fields, file.path);
}
