// The help texts: one per command, and all of them together for `sonitag --help`.
import { containers } from '../../index.mjs';
import { fieldOptions, pictureKinds } from '../commands/write.mjs';

// `words` joined by spaces into lines of at most `width` characters; a word is never broken.
function wrapped(words, width) {
  const lines = [];
  for (const word of words) {
    const last = lines.length - 1;
    if (last >= 0 && lines[last].length + 1 + word.length <= width) lines[last] += ` ${word}`;
    else lines.push(word);
  }
  return lines.join('\n');
}

// The container names are the library's own, so that the help names every kind it reads; no name
// is split across lines.
const introduction = wrapped([
  ...'Reads, writes and clears the tags of audio files of these containers:'.split(' '),
  ...containers.map((container, i) => `${container.name}${i + 1 < containers.length ? ',' : '.'}`),
], 98);

function indented(text, by) {
  return text.split('\n').map((line) => ' '.repeat(by) + line).join('\n');
}

// The field options of write, two to a line where they fit.
function fieldLines() {
  const placeholder = { string: 'TEXT', 'string[]': 'TEXT...', number: 'N', boolean: 'yes|no', position: 'N[/M]', image: 'IMAGE' };
  const entries = [...fieldOptions].map(([option, field]) => `--${option} ${placeholder[field.type]}`);
  const lines = [];
  for (let i = 0; i < entries.length; i += 2) {
    const [left, right] = [entries[i], entries[i + 1]];
    lines.push(right === undefined || left.length > 45 ? `  ${left}` : `  ${left.padEnd(47)}${right}`);
    if (right !== undefined && left.length > 45) lines.push(`  ${right}`);
  }
  return lines.join('\n');
}

export const commandHelp = {
  read: `sonitag read FILE... [--all] [--json] [--cover-out PATH]
  Prints the tags of each FILE: on a terminal as a table of fields and values, else (or with
  --json) as JSON. With one FILE the JSON is its record; with several, an object that maps each
  FILE to its record. The cover is shown as its mime type and size.
  --all             prints everything the file says instead: its container and codec, its audio
                    properties, every tag with every item and picture as stored, the common
                    fields, and what the read stepped over because it did not decode; pictures
                    and binary values are shown as their size.
  --json            prints JSON on a terminal too
  --cover-out PATH  also writes the cover out: to PATH for one FILE (into PATH when PATH is a
                    folder); for several FILEs into the folder PATH, named after each FILE. A
                    FILE without a cover is named on stderr, and their count ends the run.`,
  write: `sonitag write FILE... [options]
  Writes the given fields into the tags of each FILE, many FILEs at once; the fields left out keep
  their values. Every common field that "read --all" shows has its option:
${fieldLines()}
  A list (TEXT...) takes the option once per value; a position is N, N/M or /M (a count alone
  keeps the number); a flag is yes or no; an IMAGE is a JPEG, PNG, GIF, BMP or TIFF file (anything
  else is refused before any FILE is touched).
  --lyrics-file FILE     the lyrics, from a text file
  --custom NAME=VALUE    a free-form field (TXXX:NAME in ID3v2, NAME in Vorbis comments and APE,
                         ----:com.apple.iTunes:NAME in MP4); repeat the NAME for several values
  --picture KIND=IMAGE   a picture; the pictures given replace all. KIND is a number or one of
${indented(wrapped(pictureKinds.map((kind, i) => `${kind}${i + 1 < pictureKinds.length ? ',' : ''}`), 72), 25)}
  --remove FIELD         removes a field (by its option or its name), a group (replaygain,
                         musicbrainz), pictures, or custom:NAME; repeatable
  --id3v2.3              writes ID3v2 tags as version 2.3 (the version the file has by default)
  --other-tags HOW       the file's other tags (ID3v1, APE, RIFF INFO): update (default), keep, remove
  --padding HOW          reuse (default: a tag that fits stays where it is) or exact
  --jobs N               how many files are written at once (default 16)`,
  clear: `sonitag clear FILE...
  Empties the primary tag of each FILE (its fields and pictures); the file's other tags are kept.`,
  scan: `sonitag scan DIR [--json | --csv | --all] [--duration] [--jobs N]
  Reads every audio file under DIR, many at once, and prints one line per file in path order (the
  same every run): on a terminal a table, else (or with --json) one JSON line per file, or CSV rows
  with --csv. A file that fails has its line too: {"file", "error": {"message", "code"}} in JSON,
  the last column "error" in CSV. On a terminal a progress bar shows on stderr; a summary of the
  files read, failed and skipped (files whose names are not audio) ends the run on stderr.
  --all       prints everything each file says, as read --all does
  --json      prints JSON lines on a terminal too
  --csv       prints CSV with a header row in place of JSON lines
  --duration  adds the duration: "durationMs" in the JSON lines, the column durationMs before
              "error" in CSV, a duration column in the table
  --jobs N    how many files are read at once (default 16)`,
  recover: `sonitag recover PATH...
  Settles what saves that were killed left: the record of a change that did not finish is
  finished (or removed when it was cut short, or its file changed since), and the new files of
  replacements that never took their file's place are removed. PATH is a file, or a folder, whose
  files and the folders under it are all seen to. Prints one line for each thing done. Every
  other command does this for the files it is given before it reads them.`,
};

export const generalHelp = `Usage: sonitag COMMAND ...

${introduction}

${Object.values(commandHelp).join('\n\n')}

sonitag --help, sonitag COMMAND --help
  Prints this help, or the help of one command.
sonitag --version
  Prints the version of sonitag.

A file that fails is reported on stderr as "FILE: message (reason)" and the others go on. The exit
status is 0 when every file succeeded, 1 when any file failed and 2 for a wrong command line.
`;
