#!/usr/bin/env node
// sonitag: reads, writes and clears the tags of audio files from the command line.
import { readFileSync } from 'node:fs';
import { parseArgs } from 'node:util';

import * as clear from './commands/clear.mjs';
import * as read from './commands/read.mjs';
import * as recover from './commands/recover.mjs';
import * as scan from './commands/scan.mjs';
import * as write from './commands/write.mjs';
import { commandHelp, generalHelp } from './support/help.mjs';
import { nearest } from './support/nearest.mjs';
import { EXIT_OK, EXIT_USAGE, UsageError } from './support/report.mjs';

const commands = { read, write, clear, scan, recover };

// Output piped into a reader that stops early (`| head`) ends the run quietly.
process.stdout.on('error', (error) => {
  if (error.code !== 'EPIPE') throw error;
  process.exit(process.exitCode ?? EXIT_OK);
});

async function main(argv) {
  const [name, ...rest] = argv;
  if (name === undefined || name === '--help' || name === '-h' || name === 'help') {
    const topic = name === 'help' ? commands[rest[0]] && rest[0] : undefined;
    process.stdout.write(topic ? `${commandHelp[topic]}\n` : generalHelp);
    return name === undefined ? EXIT_USAGE : EXIT_OK;
  }
  if (name === '--version' || name === '-v') {
    const { version } = JSON.parse(readFileSync(new URL('../package.json', import.meta.url), 'utf8'));
    process.stdout.write(`${version}\n`);
    return EXIT_OK;
  }
  const command = commands[name];
  if (command === undefined) throw new UsageError(`unknown command "${name}"${hint(name, Object.keys(commands))}`);
  const options = { ...command.options, help: { type: 'boolean', short: 'h' } };
  let parsed;
  try {
    parsed = parseArgs({ args: rest, options, allowPositionals: true, strict: true });
  } catch (error) {
    throw usageErrorOf(error, options);
  }
  const { values, positionals } = parsed;
  if (values.help) {
    process.stdout.write(`${commandHelp[name]}\n`);
    return EXIT_OK;
  }
  return command.run(positionals, values);
}

// ", did you mean X?" when a known name is close to the given one.
function hint(given, known) {
  const match = nearest(given, known);
  return match === undefined ? '' : `; did you mean ${match}?`;
}

// parseArgs reports a wrong option with a code of its own; an unknown one gets the nearest known option.
function usageErrorOf(error, options) {
  if (error.code === 'ERR_PARSE_ARGS_UNKNOWN_OPTION') {
    const given = /'(-[^']*)'/.exec(error.message)?.[1] ?? '';
    const known = Object.keys(options).map((option) => `--${option}`);
    return new UsageError(`unknown option "${given}"${hint(given, known)}`);
  }
  if (error.code?.startsWith('ERR_PARSE_ARGS')) return new UsageError(error.message);
  return error;
}

try {
  process.exitCode = await main(process.argv.slice(2));
} catch (error) {
  if (!(error instanceof UsageError)) throw error;
  process.stderr.write(`sonitag: ${error.message}\nTry "sonitag --help".\n`);
  process.exitCode = EXIT_USAGE;
}
