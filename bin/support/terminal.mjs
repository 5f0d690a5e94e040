// What the tool needs to know of a terminal: whether output goes to one, whether stdout and stderr
// share it, and how wide a text shows on it.
import { fstatSync } from 'node:fs';

// Whether stdout and stderr are the same terminal, so that a line on one lands on the line the
// other is drawing. Where the device cannot be told (Windows gives both the device 0), two
// terminals are taken for one: clearing a line too often costs nothing.
export function sharesTerminal(out = process.stdout, err = process.stderr) {
  if (!out.isTTY || !err.isTTY) return false;
  try {
    return fstatSync(out.fd).rdev === fstatSync(err.fd).rdev;
  } catch {
    return true;
  }
}

// The columns of the terminal, or 80 where it does not say (a pseudo-terminal without a size).
export function terminalColumns(stream = process.stdout) {
  return stream.columns > 0 ? stream.columns : 80;
}

// Tag texts come from files: a control character or a direction override in one would move the
// cursor, recolour the terminal or reorder the line. Tabs and line breaks become spaces, the rest
// the replacement character.
const unsafe = /[\p{Cc}\u202a-\u202e\u2066-\u2069]/gu;

export function safeText(text) {
  return String(text).replace(unsafe, (c) => (c === '\t' || c === '\n' || c === '\r' ? ' ' : '\ufffd'));
}

// Columns a character takes: none for combining marks and joiners, two for the wide East Asian
// scripts and most emoji, one for the rest.
function charWidth(codePoint, char) {
  if (/[\p{Mn}\p{Me}\u200b-\u200f\ufe00-\ufe0f]/u.test(char)) return 0;
  const wide = (codePoint >= 0x1100 && codePoint <= 0x115f) || (codePoint >= 0x2e80 && codePoint <= 0xa4cf)
    || (codePoint >= 0xac00 && codePoint <= 0xd7a3) || (codePoint >= 0xf900 && codePoint <= 0xfaff)
    || (codePoint >= 0xfe30 && codePoint <= 0xfe4f) || (codePoint >= 0xff00 && codePoint <= 0xff60)
    || (codePoint >= 0xffe0 && codePoint <= 0xffe6) || (codePoint >= 0x1f300 && codePoint <= 0x1faff)
    || (codePoint >= 0x20000 && codePoint <= 0x3fffd);
  return wide ? 2 : 1;
}

export function displayWidth(text) {
  let width = 0;
  for (const char of text) width += charWidth(char.codePointAt(0), char);
  return width;
}

// `text` cut to `width` columns, an ellipsis marking the cut, and padded with spaces to `width`
// unless `pad` is false.
export function fitted(text, width, pad = true) {
  let shown = text;
  if (displayWidth(text) > width) {
    shown = '';
    let used = 0;
    for (const char of text) {
      const w = charWidth(char.codePointAt(0), char);
      if (used + w > width - 1) break;
      shown += char;
      used += w;
    }
    shown = `${shown.trimEnd()}\u2026`;
  }
  return pad ? shown + ' '.repeat(Math.max(0, width - displayWidth(shown))) : shown;
}
