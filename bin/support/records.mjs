// Records as the tool prints them: the cover stands as its mime type and size, and every other
// picture or binary value as its size, never its bytes.
import { fields } from '../../index.mjs';
import { failureText } from './report.mjs';

export function coverSummary(image, writtenTo) {
  const summary = {};
  if (image.mimeType !== undefined) summary.mimeType = image.mimeType;
  summary.size = image.data.length;
  if (image.description !== undefined) summary.description = image.description;
  if (writtenTo !== undefined) summary.file = writtenTo;
  return summary;
}

// The record with its image replaced by the summary; the other fields keep their order.
export function printableRecord(record, writtenTo) {
  if (record.image === undefined) return record;
  return { ...record, image: coverSummary(record.image, writtenTo) };
}

// readMetadata's record: `common` as the ten functions' record is printed, and the pictures and
// binary items of each tag with their bytes replaced by their size.
export function printableMetadata(record, writtenTo) {
  const sized = ({ data, ...rest }) => (data === undefined ? rest : { ...rest, size: data.length });
  return {
    ...record,
    tags: record.tags.map((tag) => ({ ...tag, items: tag.items.map(sized), pictures: tag.pictures.map(sized) })),
    common: printableRecord(record.common, writtenTo),
  };
}

const positionText = (position) =>
  position === undefined ? '' : `${position.no ?? ''}${position.of === undefined ? '' : `/${position.of}`}`;

const listText = (list) => (list === undefined ? '' : list.join('; '));

// The columns of a field of readTags' record, each with how a record fills it: its text, the
// cover as its mime type and size.
function fieldColumns({ name, type }) {
  const text = { 'string[]': listText, position: positionText, number: (n) => (n === undefined ? '' : String(n)) }[type];
  if (type === 'image') {
    return [
      ['coverMimeType', (file, r) => r.image?.mimeType ?? ''],
      ['coverSize', (file, r) => (r.image === undefined ? '' : String(r.image.data.length))],
    ];
  }
  return [[name, (file, r) => (text ? text(r[name]) : r[name] ?? '')]];
}

// The CSV columns of `scan --csv`, in order: the file, the fields of readTags' record in the
// library's order, and the error of a file that failed.
export const csvColumns = [
  ['file', (file) => file],
  ...fields.filter((field) => field.inTags).flatMap(fieldColumns),
  ['error', () => ''],
];

// `columns` with the duration of the audio in milliseconds before the error column; a record
// filling them carries `durationMs` beside its fields.
export function withDuration(columns) {
  const duration = ['durationMs', (file, r) => (r.durationMs === undefined ? '' : String(r.durationMs))];
  return [...columns.slice(0, -1), duration, columns.at(-1)];
}

// RFC 4180: a field with a comma, a quotation mark or a line break is quoted, quotes doubled.
function csvField(text) {
  return /[",\r\n]/.test(text) ? `"${text.replaceAll('"', '""')}"` : text;
}

export function csvHeader(columns = csvColumns) {
  return columns.map(([name]) => name).join(',');
}

export function csvRow(file, record, columns = csvColumns) {
  return columns.map(([, fill]) => csvField(fill(file, record))).join(',');
}

// A file that failed: its name, empty fields and the error as "message (why)".
export function csvFailureRow(file, error, columns = csvColumns) {
  return columns.map(([name]) => csvField(name === 'file' ? file : name === 'error' ? failureText(error) : '')).join(',');
}

// The JSON line of a file that failed.
export function failureRecord(file, error) {
  const failure = { message: error?.message ?? String(error) };
  if (error?.code) failure.code = error.code;
  if (error?.reason) failure.reason = error.reason;
  return { file, error: failure };
}
