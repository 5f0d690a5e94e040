// Number formatting and Markdown tables for the report.
export const rate = (files, seconds) => files / seconds;
export const mb = (bytes) => bytes / 1e6;
export const ratio = (a, b) => a / b;

export function fixed(value, digits = 0) {
  if (!Number.isFinite(value)) return '—';
  return value.toLocaleString('en-US', { minimumFractionDigits: digits, maximumFractionDigits: digits });
}

export function markdownTable(header, rows) {
  const line = (cells) => `| ${cells.join(' | ')} |`;
  return [line(header), line(header.map(() => '---')), ...rows.map(line)].join('\n');
}
