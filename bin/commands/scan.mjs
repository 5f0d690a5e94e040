// sonitag scan DIR [--json | --csv | --all] [--duration] [--jobs N]
import { relative } from 'node:path';

import { readMetadata, readTags } from '../../index.mjs';
import { mapInOrder } from '../support/in_flight.mjs';
import { outputForm } from '../support/output_form.mjs';
import { createProgress } from '../support/progress.mjs';
import {
  csvColumns, csvFailureRow, csvHeader, csvRow, failureRecord, printableMetadata, printableRecord, withDuration,
} from '../support/records.mjs';
import { EXIT_FILE_FAILED, EXIT_OK, UsageError, failureText, fileFailure, reportFailure } from '../support/report.mjs';
import { recordLines, scanTable } from '../support/table.mjs';
import { sharesTerminal, terminalColumns } from '../support/terminal.mjs';
import { walk } from '../support/walk.mjs';

export const options = {
  all: { type: 'boolean' },
  csv: { type: 'boolean' },
  json: { type: 'boolean' },
  duration: { type: 'boolean' },
  jobs: { type: 'string', default: '16' },
};

function jobCount(text) {
  if (!/^\d+$/.test(text) || Number(text) < 1 || Number(text) > 4096) {
    throw new UsageError(`--jobs takes a number from 1 to 4096, not "${text}"`);
  }
  return Number(text);
}

// What one file gives: readMetadata's record with --all; else readTags' record, and with
// --duration the duration readMetadata finds beside it, which reads no picture bytes for it. A
// failure is a value, printed in its place.
async function readOne(file, values) {
  try {
    if (values.all) return { metadata: await readMetadata(file) };
    if (!values.duration) return { tags: await readTags(file) };
    const [tags, { audio }] = await Promise.all([readTags(file), readMetadata(file, { pictures: false })]);
    return { tags, durationMs: audio.durationMs };
  } catch (error) {
    return { error };
  }
}

// The lines of each output form: a header, the line of a file read and of a file that failed.
function linesFor(form, root, values) {
  if (form === 'csv') {
    const columns = values.duration ? withDuration(csvColumns) : csvColumns;
    return {
      header: csvHeader(columns),
      read: (file, { tags, durationMs }) => csvRow(file, { ...tags, durationMs }, columns),
      failed: (file, error) => csvFailureRow(file, error, columns),
    };
  }
  if (form === 'json') {
    return {
      read: (file, { tags, metadata, durationMs }) => JSON.stringify(metadata
        ? { file, metadata: printableMetadata(metadata) }
        : { file, tags: printableRecord(tags), durationMs }),
      failed: (file, error) => JSON.stringify(failureRecord(file, error)),
    };
  }
  // On a terminal the files are named from DIR, which every one of them starts with.
  const name = (file) => relative(root, file) || file;
  if (values.all) {
    return {
      read: (file, { metadata }) => [name(file), ...recordLines(printableMetadata(metadata), 2), ''].join('\n'),
      failed: (file, error) => `${fileFailure(name(file), error)}\n`,
    };
  }
  const table = scanTable(terminalColumns(), { duration: values.duration });
  return {
    header: table.header,
    read: (file, row) => table.row({ file: name(file), ...row }),
    failed: (file, error) => table.failure(name(file), failureText(error)),
  };
}

export async function run(dirs, values) {
  if (dirs.length !== 1) throw new UsageError('scan needs exactly one DIR');
  const jobs = jobCount(values.jobs);
  if (values.all && values.csv) throw new UsageError('--all prints JSON lines; it cannot be combined with --csv');
  const form = outputForm(values);
  const started = process.hrtime.bigint();
  const [root] = dirs;
  const { scanned, others } = await walk(root);

  // Lines come in the order of the walk, whatever order the reads end in, so that two scans of
  // one folder give the same output. A file that fails has its line too, so that the output alone
  // tells every file's fate; it is reported on stderr as well, except where the table's row
  // already shows it on the same terminal.
  const lines = linesFor(form, root, values);
  const progress = createProgress(scanned.length);
  const shared = sharesTerminal();
  const print = (line) => {
    if (shared) progress.clear();
    process.stdout.write(`${line}\n`);
  };
  if (lines.header !== undefined) print(lines.header);
  let read = 0;
  let failed = 0;
  await mapInOrder(scanned, jobs, ({ path, error }) => (error ? { error } : readOne(path, values)), (result, { path }) => {
    if (result.error === undefined) {
      print(lines.read(path, result));
      read += 1;
    } else {
      if (!(form === 'table' && shared)) {
        progress.clear();
        reportFailure(path, result.error);
      }
      print(lines.failed(path, result.error));
      failed += 1;
    }
    progress.tick();
  });
  progress.end();
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  process.stderr.write(
    `${read} read, ${failed} failed, ${others.length} skipped in ${seconds.toFixed(2)} s\n`,
  );
  return failed > 0 ? EXIT_FILE_FAILED : EXIT_OK;
}
