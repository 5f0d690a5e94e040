// sonitag clear FILE...
import { clearTags } from '../../index.mjs';
import { EXIT_FILE_FAILED, EXIT_OK, UsageError, reportFailure } from '../support/report.mjs';

export const options = {};

export async function run(files) {
  if (files.length === 0) throw new UsageError('clear needs at least one FILE');
  let failed = false;
  for (const file of files) {
    try {
      await clearTags(file);
    } catch (error) {
      reportFailure(file, error);
      failed = true;
    }
  }
  return failed ? EXIT_FILE_FAILED : EXIT_OK;
}
