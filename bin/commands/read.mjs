// sonitag read FILE... [--all] [--cover-out PATH]
import { mkdir, stat, writeFile } from 'node:fs/promises';
import { basename, extname, join } from 'node:path';

import { readMetadata, readTags } from '../../index.mjs';
import { EXIT_FILE_FAILED, EXIT_OK, UsageError, reportFailure } from '../support/report.mjs';
import { printableMetadata, printableRecord } from '../support/records.mjs';

export const options = { all: { type: 'boolean' }, 'cover-out': { type: 'string' } };

const extensionOfMime = {
  'image/jpeg': '.jpg',
  'image/png': '.png',
  'image/gif': '.gif',
  'image/bmp': '.bmp',
  'image/tiff': '.tif',
};

async function isFolder(path) {
  try {
    return (await stat(path)).isDirectory();
  } catch {
    return false;
  }
}

// Where the cover of `file` goes: PATH itself for a single file, else a name in the folder PATH.
function coverTarget(coverOut, intoFolder, file, image) {
  if (!intoFolder) return coverOut;
  const extension = extensionOfMime[image.mimeType] ?? '.bin';
  return join(coverOut, `${basename(file, extname(file))}${extension}`);
}

export async function run(files, values) {
  if (files.length === 0) throw new UsageError('read needs at least one FILE');
  const coverOut = values['cover-out'];
  let intoFolder = false;
  if (coverOut !== undefined) {
    intoFolder = files.length > 1 || (await isFolder(coverOut));
    if (files.length > 1) await mkdir(coverOut, { recursive: true });
  }
  const printed = {};
  let failed = false;
  for (const file of files) {
    try {
      const record = values.all ? await readMetadata(file) : await readTags(file);
      const { image } = values.all ? record.common : record;
      let writtenTo;
      if (coverOut !== undefined && image !== undefined) {
        writtenTo = coverTarget(coverOut, intoFolder, file, image);
        await writeFile(writtenTo, image.data);
      }
      printed[file] = values.all ? printableMetadata(record, writtenTo) : printableRecord(record, writtenTo);
    } catch (error) {
      reportFailure(file, error);
      failed = true;
    }
  }
  const output = files.length === 1 ? printed[files[0]] : printed;
  if (output !== undefined) process.stdout.write(`${JSON.stringify(output, null, 2)}\n`);
  return failed ? EXIT_FILE_FAILED : EXIT_OK;
}
