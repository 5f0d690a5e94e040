// A sparse MP4 of several GiB made from a small real one: its mdat becomes an atom with a 64-bit
// size whose audio is followed by a hole, and its chunk offsets become 64-bit (co64) ones, as a
// muxer writes them for a file this large. moov goes after mdat or before it.
import { closeSync, openSync, readFileSync, ftruncateSync, writeSync } from 'node:fs';

// The atoms between `start` and `end` of `buffer`, as { type, start, size }.
function atomsOf(buffer, start, end) {
  const atoms = [];
  for (let at = start; at + 8 <= end;) {
    let size = buffer.readUInt32BE(at);
    let header = 8;
    if (size === 1) {
      size = Number(buffer.readBigUInt64BE(at + 8));
      header = 16;
    }
    if (size === 0) size = end - at;
    if (size < header || at + size > end) throw new Error(`bad atom at ${at}`);
    atoms.push({ type: buffer.toString('latin1', at + 4, at + 8), start: at, size, header });
    at += size;
  }
  return atoms;
}

function atom(type, ...parts) {
  const body = Buffer.concat(parts);
  const head = Buffer.alloc(8);
  head.writeUInt32BE(8 + body.length);
  head.write(type, 4, 'latin1');
  return Buffer.concat([head, body]);
}

// The atoms on the way from moov to the chunk offsets.
const containers = new Set(['moov', 'trak', 'mdia', 'minf', 'stbl']);

// A copy of the atom at `a` whose chunk offsets are co64 and moved by `shift` bytes.
function withCo64(buffer, a, shift) {
  const body = a.start + a.header;
  if (containers.has(a.type)) {
    return atom(a.type, ...atomsOf(buffer, body, a.start + a.size).map((child) => withCo64(buffer, child, shift)));
  }
  if (a.type !== 'stco' && a.type !== 'co64') return buffer.subarray(a.start, a.start + a.size);
  const count = buffer.readUInt32BE(body + 4);
  const table = Buffer.alloc(8 + 8 * count);
  buffer.copy(table, 0, body, body + 8);
  for (let i = 0; i < count; i += 1) {
    const old = a.type === 'stco' ? BigInt(buffer.readUInt32BE(body + 8 + 4 * i)) : buffer.readBigUInt64BE(body + 8 + 8 * i);
    table.writeBigUInt64BE(old + BigInt(shift), 8 + 8 * i);
  }
  return atom('co64', table);
}

// Writes to `out` the file `source` (ftyp, mdat and moov, in any order) with an mdat of
// `mdatSize` bytes, its audio first and a hole after it, and moov `moovLast` or first.
export function writeSparseMp4(source, out, { mdatSize, moovLast }) {
  const input = readFileSync(source);
  const top = atomsOf(input, 0, input.length);
  const find = (type) => top.find((a) => a.type === type) ?? (() => { throw new Error(`${source} has no ${type}`); })();
  const ftyp = find('ftyp');
  const mdat = find('mdat');
  const moov = find('moov');
  const audio = input.subarray(mdat.start + mdat.header, mdat.start + mdat.size);
  if (mdatSize < 16 + audio.length) throw new Error('mdat too small for the audio');

  const ftypBytes = input.subarray(ftyp.start, ftyp.start + ftyp.size);
  const moovSize = withCo64(input, moov, 0).length;
  const mdatAt = ftyp.size + (moovLast ? 0 : moovSize);
  const mdatHeader = Buffer.alloc(16);
  mdatHeader.writeUInt32BE(1);
  mdatHeader.write('mdat', 4, 'latin1');
  mdatHeader.writeBigUInt64BE(BigInt(mdatSize), 8);
  const moovBytes = withCo64(input, moov, mdatAt + 16 - (mdat.start + mdat.header));

  const fd = openSync(out, 'w');
  try {
    writeSync(fd, ftypBytes, 0, ftypBytes.length, 0);
    if (!moovLast) writeSync(fd, moovBytes, 0, moovBytes.length, ftyp.size);
    writeSync(fd, mdatHeader, 0, 16, mdatAt);
    writeSync(fd, audio, 0, audio.length, mdatAt + 16);
    if (moovLast) writeSync(fd, moovBytes, 0, moovBytes.length, mdatAt + mdatSize);
    else ftruncateSync(fd, mdatAt + mdatSize);
  } finally {
    closeSync(fd);
  }
}
