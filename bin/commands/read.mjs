// sonitag read FILE... [--all] [--json] [--cover-out PATH]
import { mkdir, stat, writeFile } from 'node:fs/promises';
import { basename, extname, join } from 'node:path';

import { readMetadata, readTags } from '../../index.mjs';
import { outputForm } from '../support/output_form.mjs';
import { EXIT_FILE_FAILED, EXIT_OK, UsageError, reportFailure } from '../support/report.mjs';
import { printableMetadata, printableRecord } from '../support/records.mjs';
import { recordLines } from '../support/table.mjs';
import { safeText } from '../support/terminal.mjs';

export const options = { all: { type: 'boolean' }, json: { type: 'boolean' }, 'cover-out': { type: 'string' } };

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

// On a terminal each record as its fields and values, under the name of its file when several
// were given; else JSON: the record of the one FILE, or an object from each FILE to its record.
function printed(records, several, form) {
  const files = Object.keys(records);
  if (files.length === 0) return '';
  if (form === 'json') return `${JSON.stringify(several ? records : records[files[0]], null, 2)}\n`;
  if (!several) return `${recordLines(records[files[0]]).join('\n')}\n`;
  return files.map((file) => `${safeText(file)}\n${recordLines(records[file], 2).join('\n')}\n`).join('\n');
}

const plural = (count, word) => `${count} ${word}${count === 1 ? '' : 's'}`;

export async function run(files, values) {
  if (files.length === 0) throw new UsageError('read needs at least one FILE');
  const form = outputForm(values);
  const coverOut = values['cover-out'];
  let intoFolder = false;
  if (coverOut !== undefined) {
    intoFolder = files.length > 1 || (await isFolder(coverOut));
    if (files.length > 1) await mkdir(coverOut, { recursive: true });
  }
  const records = {};
  let failed = false;
  let uncovered = 0;
  for (const file of files) {
    try {
      const record = values.all ? await readMetadata(file) : await readTags(file);
      const { image } = values.all ? record.common : record;
      let writtenTo;
      if (coverOut !== undefined && image !== undefined) {
        writtenTo = coverTarget(coverOut, intoFolder, file, image);
        await writeFile(writtenTo, image.data);
      } else if (coverOut !== undefined) {
        // Not a failure: the file was read, it only has no cover to write.
        process.stderr.write(`${file}: has no cover; nothing written\n`);
        uncovered += 1;
      }
      records[file] = values.all ? printableMetadata(record, writtenTo) : printableRecord(record, writtenTo);
    } catch (error) {
      reportFailure(file, error);
      failed = true;
    }
  }
  if (uncovered > 0) {
    process.stderr.write(`no cover in ${uncovered} of ${plural(Object.keys(records).length, 'file')} read\n`);
  }
  process.stdout.write(printed(records, files.length > 1, form));
  return failed ? EXIT_FILE_FAILED : EXIT_OK;
}
