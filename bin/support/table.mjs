// Records as a person reads them on a terminal: `read` prints a record as its fields and values
// in two aligned columns, `scan` one row per file under a header. Every text shown passes through
// safeText; piped output stays JSON or CSV for programs.
import { displayWidth, fitted, safeText } from './terminal.mjs';

// Bytes count as one value, shown as their size, so that no record prints a Buffer byte by byte.
const isScalar = (value) => value === null || typeof value !== 'object' || ArrayBuffer.isView(value);
const isPosition = (value) =>
  !isScalar(value) && !Array.isArray(value) && Object.keys(value).length > 0
  && Object.keys(value).every((key) => key === 'no' || key === 'of');
const isFlat = (value) => !isScalar(value) && !Array.isArray(value) && Object.values(value).every(isScalar);

export const positionText = ({ no, of }) => `${no ?? ''}${of === undefined ? '' : `/${of}`}`;

function scalarText(value) {
  if (ArrayBuffer.isView(value)) return `${value.byteLength} bytes`;
  if (value === true) return 'yes';
  if (value === false) return 'no';
  return String(value);
}

// A flat object on one line: its text (or size) first, the rest after it in brackets.
function flatText(object) {
  const { text, size, ...rest } = object;
  const head = text !== undefined ? text : size !== undefined ? `${size} bytes` : undefined;
  const others = Object.entries(rest).map(([key, value]) => `${key} ${value === '' ? '""' : scalarText(value)}`);
  if (head === undefined) return others.join(', ');
  return others.length === 0 ? String(head) : `${head} (${others.join(', ')})`;
}

function inlineText(value) {
  if (isScalar(value)) return scalarText(value);
  if (isPosition(value)) return positionText(value);
  return value.map(scalarText).join('; ');
}

// A named value on its label's line; a named object has its own rows (the audio properties, the
// cover), while the flat objects of a list (stored items and pictures) each take one line.
const isInline = (value) => isScalar(value) || isPosition(value) || (Array.isArray(value) && value.every(isScalar));

// The heading of an object in a list: a tag is named by its format.
function headingOf(object, index) {
  if (typeof object.format === 'string') {
    const { format, primary, ...rest } = object;
    return [`${format}${primary ? ' (primary)' : ''}`, rest];
  }
  return [`${index + 1}`, object];
}

// The rows of an object: [indent, label, text], text undefined for a heading whose rows follow.
function rowsOf(object, indent, rows) {
  for (const [label, value] of Object.entries(object)) {
    if (value === undefined || (Array.isArray(value) && value.length === 0)) continue;
    if (isInline(value)) {
      rows.push([indent, label, inlineText(value)]);
    } else if (Array.isArray(value)) {
      rows.push([indent, label, undefined]);
      value.forEach((element, index) => {
        if (isScalar(element)) {
          rows.push([indent + 2, `${index + 1}`, scalarText(element)]);
        } else if (isFlat(element)) {
          // A stored item is named by its key, a picture by its place.
          const { key, ...rest } = element;
          rows.push([indent + 2, key ?? `${index + 1}`, flatText(rest)]);
        } else {
          const [heading, rest] = headingOf(element, index);
          rows.push([indent + 2, heading, undefined]);
          rowsOf(rest, indent + 4, rows);
        }
      });
    } else {
      rows.push([indent, label, undefined]);
      rowsOf(value, indent + 2, rows);
    }
  }
  return rows;
}

// Label and value in two columns, the values of the rows under one heading lined up; a heading
// stands alone and its rows are indented under it. A record without fields says so.
export function recordLines(record, indent = 0) {
  const rows = rowsOf(record, indent, []).map(([at, label, text]) => [at, safeText(label), text === undefined ? undefined : safeText(text)]);
  if (rows.length === 0) return [`${' '.repeat(indent)}(no fields)`];
  // The block of a row is the heading above it: the last row that is less indented.
  const headings = [];
  const blocks = rows.map(([at], i) => {
    while (headings.length > 0 && rows[headings.at(-1)][0] >= at) headings.pop();
    const block = headings.at(-1) ?? -1;
    headings.push(i);
    return block;
  });
  const widths = new Map();
  rows.forEach(([, label, text], i) => {
    if (text !== undefined) widths.set(blocks[i], Math.max(widths.get(blocks[i]) ?? 0, displayWidth(label)));
  });
  return rows.map(([at, label, text], i) => {
    const start = ' '.repeat(at);
    if (text === undefined) return `${start}${label}`;
    const gap = ' '.repeat(widths.get(blocks[i]) - displayWidth(label) + 2);
    return `${start}${label}${gap}${text}`.trimEnd();
  });
}

// m:ss, or h:mm:ss from an hour on.
export function durationText(ms) {
  if (ms === undefined) return '';
  const s = Math.round(ms / 1000);
  const mm = Math.floor((s % 3600) / 60);
  const ss = String(s % 60).padStart(2, '0');
  return s >= 3600 ? `${Math.floor(s / 3600)}:${String(mm).padStart(2, '0')}:${ss}` : `${mm}:${ss}`;
}

// The columns of scan's table: a fixed width, or a share of the room the fixed ones leave.
const scanColumns = [
  ['file', { share: 34 }, (row) => row.file],
  ['title', { share: 26 }, (row) => row.tags.title ?? ''],
  ['artists', { share: 20 }, (row) => (row.tags.artists ?? []).join('; ')],
  ['album', { share: 20 }, (row) => row.tags.album ?? ''],
  ['year', { width: 4 }, (row) => (row.tags.year === undefined ? '' : String(row.tags.year))],
  ['track', { width: 7 }, (row) => (row.tags.track === undefined ? '' : positionText(row.tags.track))],
  ['duration', { width: 8, duration: true }, (row) => durationText(row.durationMs)],
];

// A table as wide as the terminal, drawn a row at a time: the widths are fixed before the first
// row, so no row waits for the others. A cut text ends in an ellipsis; a failed file's row says why
// in the columns after the file.
export function scanTable(columnsWide, { duration = false } = {}) {
  const columns = scanColumns.filter(([, layout]) => duration || !layout.duration);
  const gap = 2;
  const fixed = columns.reduce((sum, [, layout]) => sum + (layout.width ?? 0), 0) + gap * (columns.length - 1);
  const shares = columns.reduce((sum, [, layout]) => sum + (layout.share ?? 0), 0);
  const room = Math.max(24, columnsWide - 1 - fixed);
  const widths = columns.map(([, layout]) => layout.width ?? Math.max(6, Math.floor((room * layout.share) / shares)));
  const line = (cells) => cells.map((cell, i) => fitted(safeText(cell), widths[i], i + 1 < cells.length)).join(' '.repeat(gap));
  const restWidth = widths.slice(1).reduce((sum, width) => sum + width + gap, -gap);
  return {
    header: line(columns.map(([name]) => name)),
    row: (row) => line(columns.map(([, , cell]) => cell(row))),
    failure: (file, why) => `${fitted(safeText(file), widths[0])}${' '.repeat(gap)}${fitted(safeText(`failed: ${why}`), restWidth, false)}`,
  };
}
