// sonitag scan DIR [--csv | --all] [--jobs N]
import { readMetadata, readTags } from '../../index.mjs';
import { forEachInFlight } from '../support/in_flight.mjs';
import { createProgress } from '../support/progress.mjs';
import { csvHeader, csvRow, printableMetadata, printableRecord } from '../support/records.mjs';
import { EXIT_FILE_FAILED, EXIT_OK, UsageError, reportFailure } from '../support/report.mjs';
import { walk } from '../support/walk.mjs';

export const options = {
  all: { type: 'boolean' },
  csv: { type: 'boolean' },
  jobs: { type: 'string', default: '16' },
};

function jobCount(text) {
  if (!/^\d+$/.test(text) || Number(text) < 1 || Number(text) > 4096) {
    throw new UsageError(`--jobs takes a number from 1 to 4096, not "${text}"`);
  }
  return Number(text);
}

export async function run(dirs, values) {
  if (dirs.length !== 1) throw new UsageError('scan needs exactly one DIR');
  const jobs = jobCount(values.jobs);
  if (values.all && values.csv) throw new UsageError('--all prints JSON lines; it cannot be combined with --csv');
  const started = process.hrtime.bigint();
  const { audio, others, unreadable } = await walk(dirs[0]);
  for (const { path, error } of unreadable) reportFailure(path, error);

  // Lines are written as each file settles; the order follows completion, not the walk.
  const print = (line) => process.stdout.write(`${line}\n`);
  if (values.csv) print(csvHeader());
  const progress = createProgress(audio.length);
  let read = 0;
  let failed = unreadable.length;
  await forEachInFlight(audio, jobs, async (file) => {
    try {
      if (values.all) {
        print(JSON.stringify({ file, metadata: printableMetadata(await readMetadata(file)) }));
      } else {
        const record = await readTags(file);
        print(values.csv ? csvRow(file, record) : JSON.stringify({ file, tags: printableRecord(record) }));
      }
      read += 1;
    } catch (error) {
      progress.end();
      reportFailure(file, error);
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
