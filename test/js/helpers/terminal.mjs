// Runs a command under a pseudo-terminal with script(1), and shows what a terminal would show.
import { spawnSync } from 'node:child_process';

export const hasScript = () => process.platform !== 'win32' && spawnSync('script', ['--version']).status === 0;

const quoted = (arg) => `'${String(arg).replaceAll("'", "'\\''")}'`;

// `args` run by sh in a terminal of `columns` columns; `redirect` is appended to the command line
// (such as "2>FILE"). The result is all the terminal received, raw.
export function inTerminal(args, { columns = 100, redirect = '', cwd } = {}) {
  const command = `stty cols ${columns} rows 40; ${args.map(quoted).join(' ')} ${redirect}`;
  const run = spawnSync('script', ['-qec', command, '/dev/null'], { encoding: 'utf8', cwd });
  return { code: run.status, raw: run.stdout };
}

// The lines on the screen after `raw` is drawn: a carriage return goes back to the start of the
// line, "ESC [ K" erases from the cursor to the end, a line feed moves down, and text overwrites
// what is under the cursor. Other escape sequences are dropped.
export function screen(raw) {
  const lines = [[]];
  let row = 0;
  let column = 0;
  for (let i = 0; i < raw.length; i += 1) {
    const char = raw[i];
    if (char === '\r') {
      column = 0;
    } else if (char === '\n') {
      row += 1;
      lines[row] ??= [];
    } else if (char === '\x1b') {
      const sequence = /^\x1b\[[0-9;?]*([A-Za-z])/.exec(raw.slice(i));
      if (sequence?.[1] === 'K') lines[row].length = column;
      i += sequence ? sequence[0].length - 1 : 0;
    } else {
      lines[row][column] = char;
      column += 1;
    }
  }
  return lines.map((line) => Array.from(line, (char) => char ?? ' ').join('')).join('\n').trimEnd().split('\n');
}
