// How read and scan print: a table for a person at a terminal, JSON (or CSV when asked) for
// programs. Output into a pipe or a file stays JSON as it always was, so scripts keep working.
import { UsageError } from './report.mjs';

export function outputForm(values, stdout = process.stdout) {
  if (values.json && values.csv) throw new UsageError('--json and --csv do not go together; give one of them');
  if (values.csv) return 'csv';
  if (values.json || !stdout.isTTY) return 'json';
  return 'table';
}
