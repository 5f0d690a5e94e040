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
  try {
    const options = { ...command.options, help: { type: 'boolean', short: 'h' } };
    let parsed;
    try {
      parsed = parseArgs({ args: rest, options, allowPositionals: true, strict: true });
    } catch (error) {
      throw usageErrorOf(error, rest, options, name);
    }
    const { values, positionals } = parsed;
    if (values.help) {
      process.stdout.write(`${commandHelp[name]}\n`);
      return EXIT_OK;
    }
    return await command.run(positionals, values);
  } catch (error) {
    // A mistake on the command line of a command points at that command's help.
    if (error instanceof UsageError) error.command ??= name;
    throw error;
  }
}

// ", did you mean X?" when a known name is close to the given one.
function hint(given, known) {
  const match = nearest(given, known);
  return match === undefined ? '' : `; did you mean ${match}?`;
}

// parseArgs's own messages name its placeholders and syntax ("Option '--title <value>' argument
// missing"); the tool says the same in its words. The option at fault is found again from the
// arguments, read without the checks, as parseArgs's tokens.
function usageErrorOf(error, args, options, command) {
  if (!error.code?.startsWith('ERR_PARSE_ARGS')) return error;
  let tokens = [];
  try {
    tokens = parseArgs({ args, options, allowPositionals: true, strict: false, tokens: true }).tokens ?? [];
  } catch {
    // a parseArgs without tokens (Node before 18.7) leaves the general sentence below
  }
  for (const token of tokens) {
    if (token.kind !== 'option') continue;
    const option = options[token.name];
    if (option === undefined) {
      const known = Object.keys(options).map((name) => `--${name}`);
      return new UsageError(`unknown option "${token.rawName}"${hint(token.rawName, known)}`);
    }
    const long = `--${token.name}`;
    if (option.type === 'boolean' && token.value !== undefined) {
      return new UsageError(`${long} takes no value; give it alone, not "${args[token.index]}"`);
    }
    if (option.type === 'string' && token.value === undefined) return new UsageError(needsValue(long, command));
    if (option.type === 'string' && !token.inlineValue && token.value.startsWith('-')) {
      return new UsageError(`${needsValue(long, command)}; "${token.value}" after it is taken for an option `
        + `(write ${long}=${token.value} for a value that starts with a dash)`);
    }
  }
  return new UsageError(`the command line of ${command} cannot be read as it stands`);
}

// "--title needs a value, as in "--title T"", with the placeholder the command's help gives it.
function needsValue(long, command) {
  const name = long.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  const shown = new RegExp(`(?:^ *|  )(${name} [A-Z]\\S*)`, 'm').exec(commandHelp[command] ?? '');
  return `${long} needs a value${shown ? `, as in "${shown[1]}"` : ''}`;
}

try {
  process.exitCode = await main(process.argv.slice(2));
} catch (error) {
  if (!(error instanceof UsageError)) throw error;
  const help = error.command === undefined ? 'sonitag --help' : `sonitag ${error.command} --help`;
  process.stderr.write(`sonitag: ${error.message}\nTry "${help}".\n`);
  process.exitCode = EXIT_USAGE;
}
