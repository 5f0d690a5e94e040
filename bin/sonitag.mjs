#!/usr/bin/env node
// sonitag: reads, writes and clears the tags of audio files from the command line.
import { parseArgs } from 'node:util';

import * as clear from './commands/clear.mjs';
import * as read from './commands/read.mjs';
import * as scan from './commands/scan.mjs';
import * as write from './commands/write.mjs';
import { commandHelp, generalHelp } from './support/help.mjs';
import { EXIT_OK, EXIT_USAGE, UsageError } from './support/report.mjs';

const commands = { read, write, clear, scan };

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
  const command = commands[name];
  if (command === undefined) throw new UsageError(`unknown command "${name}"`);
  const { values, positionals } = parseArgs({
    args: rest,
    options: { ...command.options, help: { type: 'boolean', short: 'h' } },
    allowPositionals: true,
    strict: true,
  });
  if (values.help) {
    process.stdout.write(`${commandHelp[name]}\n`);
    return EXIT_OK;
  }
  return command.run(positionals, values);
}

try {
  process.exitCode = await main(process.argv.slice(2));
} catch (error) {
  // parseArgs reports a wrong option with a code of its own; both are mistakes of the command line.
  if (!(error instanceof UsageError) && !error.code?.startsWith('ERR_PARSE_ARGS')) throw error;
  process.stderr.write(`sonitag: ${error.message}\nTry "sonitag --help".\n`);
  process.exitCode = EXIT_USAGE;
}
