// The Markdown of the save measurements (support/saves.mjs): each build side by side, then the
// save targets of the build under measure with met or missed.
import { fixed, markdownTable, mb } from './tables.mjs';

const MiB = 2 ** 20;
const perFileMs = (r) => (r.seconds * 1000) / r.files;
const mib = (bytes, digits = 1) => `${fixed(bytes / MiB, digits)} MiB`;
const kbToBytes = (kb) => kb * 1024;
const pair = (small, large) => `${fixed(small)} / ${fixed(large)}`;
const how = (result) => (result.replaced ? 'new file' : 'in place');
const metOr = (ok) => (ok ? 'met' : 'missed');

const taskLabel = { 'write-title': 'title, longer', 'same-length-title': 'title, same length', 'replace-cover': 'cover' };
// How the files of a timed task were saved.
const howMany = (r) => (r.replaced === 0 ? 'in place' : `new file (${r.replaced}/${r.files})`);

// The targets: saves that move the audio take at most this much longer than a durable copy;
// saves that need not move it a small fraction of it.
const MOVING_LIMIT = 1.2;
const movingSaves = [['mp3', 'write-title'], ['flac', 'replace-cover'], ['m4a_moov_first', 'write-title'], ['m4a_moov_first', 'replace-cover']];
const roomySaves = [['m4a_moov_last', 'longer'], ['ape', 'longer'], ['wavpack', 'longer'], ['musepack', 'longer'], ['opus', 'same-length']];
const roomyTask = { longer: 'write-title', 'same-length': 'same-length-title' };
// A path save adds at most the tag and this much to the process; twins differ by at most a page.
const FEW_MIB = 4 * MiB;
const SPARSE_RSS = 100 * MiB;
const SIZE_INDEPENDENT = 4096;

function timingSection(s) {
  const roles = s.builds.map((b) => b.role);
  const rows = [];
  for (const row of s.timing) {
    for (const [task, byRole] of Object.entries(row.tasks)) {
      rows.push([row.dir, taskLabel[task],
        ...roles.map((r) => fixed(perFileMs(byRole[r]), 2)),
        fixed(perFileMs(row.copy), 2), fixed(perFileMs(row.syncCopy), 2),
        ...roles.map((r) => `${fixed(perFileMs(byRole[r]) / perFileMs(row.syncCopy), 2)}×`),
        ...roles.map((r) => howMany(byRole[r]))]);
    }
  }
  return [`### Time of a save (${s.filesPerKind} files of each kind, one at a time; the fastest of ${s.rounds} rounds)`, '',
    markdownTable(['files', 'write', ...roles.map((r) => `${r} ms/file`), 'copy once ms', 'copy, fsync, rename ms',
      ...roles.map((r) => `${r} ÷ copy, fsync, rename`), ...roles.map((r) => `${r} saves`)], rows), ''];
}

const variantLabel = { longer: 'title, longer', 'same-length': 'title, same length', cover: 'cover' };

function bytesSection(s) {
  const rows = [];
  for (const [name, variants] of Object.entries(s.io)) {
    for (const [variant, sizes] of Object.entries(variants)) {
      const twins = Object.values(sizes);
      const column = (role, key, digits = 0) => twins.map((t) => fixed(t[role][key], digits)).join(' / ');
      for (const { role } of s.builds) {
        rows.push([name, variantLabel[variant], twins.map((t) => fixed(mb(t.fileSize), 1)).join(' / '), role,
          twins.map((t) => how(t[role])).join(' / '), column(role, 'ms', 2), column(role, 'rchar'), column(role, 'wchar'),
          column(role, 'readBytes'), column(role, 'writeBytes')]);
      }
    }
  }
  const sizes = Object.keys(Object.values(Object.values(s.io)[0])[0]).join(' / ');
  return [`### Bytes read and written, and the time, of a title or cover write (${sizes} twin; the file out of the page cache)`, '',
    markdownTable(['file', 'write', 'MB', 'build', 'saves', 'ms', 'rchar', 'wchar', 'read_bytes', 'write_bytes'], rows), ''];
}

// Peak RSS of a path save above the process that only loads the module, less the larger tag.
const aboveTag = (s, role, result) => kbToBytes(result.maxRssKb - s.rss.floor[role].maxRssKb) - result.tagBytes;

function rssSection(s) {
  const rows = [];
  for (const [name, sizes] of Object.entries(s.rss)) {
    if (name === 'floor') continue;
    for (const op of ['write-title', 'write-cover']) {
      for (const { role } of s.builds) {
        const [a, b] = [sizes.small[op][role], sizes.large[op][role]];
        rows.push([name, op.slice('write-'.length), `${fixed(mb(sizes.small.fileSize), 1)} / ${fixed(mb(sizes.large.fileSize), 1)}`, role,
          `${mib(kbToBytes(a.maxRssKb), 0)} / ${mib(kbToBytes(b.maxRssKb), 0)}`, mib(kbToBytes(b.maxRssKb - a.maxRssKb)),
          mib(b.tagBytes, 2), mib(aboveTag(s, role, b))]);
      }
    }
  }
  const floors = s.builds.map((b) => `${mib(kbToBytes(s.rss.floor[b.role].maxRssKb), 0)} ${b.role}`).join(', ');
  return [`### Peak RSS of a path save (a process that only loads the module: ${floors})`, '',
    markdownTable(['file', 'write', 'MB', 'build', 'peak RSS', 'large − small', 'tag (large)', 'above the floor and the tag (large)'], rows), ''];
}

function sparseSection(s) {
  const rows = [];
  for (const [layout, byRole] of Object.entries(s.sparse)) {
    for (const { role } of s.builds) {
      const r = byRole[role];
      rows.push([layout, role, r.failed ?? how(r), r.failed ? '—' : fixed(r.ms, 1), r.failed ? '—' : mib(kbToBytes(r.maxRssKb), 0),
        fixed(r.size / 2 ** 30, 2), `${mib(r.blocksBefore * 512)} / ${mib(r.blocksAfter * 512)}`, r.title === null ? 'unreadable' : r.title]);
    }
  }
  return ['### A title write into a sparse MP4 of 4 GiB (co64 chunk offsets)', '',
    markdownTable(['moov', 'build', 'saves', 'ms', 'peak RSS', 'GiB', 'allocated before / after', 'title read back by ffprobe'], rows), ''];
}

// The save targets of the build under measure, as lines of a list.
export function saveTargets(s) {
  const role = 'after';
  const lines = [];
  const sparse = s.sparse.moov_last[role];
  const sparseRss = kbToBytes(sparse.maxRssKb ?? Infinity);
  lines.push(`- title into a sparse 4 GiB MP4 with moov last: peak RSS ${mib(sparseRss, 0)}, target under ${mib(SPARSE_RSS, 0)}: ${metOr(sparseRss < SPARSE_RSS)}; `
    + `allocated ${mib(sparse.blocksBefore * 512)} before and ${mib(sparse.blocksAfter * 512)} after, holes kept: ${metOr(sparse.blocksAfter <= sparse.blocksBefore + 8)}.`);

  const saves = Object.entries(s.rss).filter(([name]) => name !== 'floor')
    .flatMap(([name, sizes]) => ['write-title', 'write-cover'].map((op) => ({ name, op, small: sizes.small[op][role], large: sizes.large[op][role] })));
  const worst = saves.reduce((w, x) => (aboveTag(s, role, x.large) > aboveTag(s, role, w.large) ? x : w));
  const spread = Math.max(...saves.map((x) => Math.abs(x.large.maxRssKb - x.small.maxRssKb)));
  lines.push(`- peak RSS of a path save: at most ${mib(aboveTag(s, role, worst.large))} above the floor and the tag (${worst.name}, ${worst.op}), target at most ${mib(FEW_MIB, 0)}: `
    + `${metOr(aboveTag(s, role, worst.large) <= FEW_MIB)}; small and large twins within ${mib(kbToBytes(spread))}: ${metOr(kbToBytes(spread) <= 1 * MiB)}.`);

  for (const [name, variant] of roomySaves) {
    const { small, large } = s.io[name][variant];
    const grows = Math.max(large[role].rchar - small[role].rchar, large[role].wchar - small[role].wchar);
    const row = s.timing.find((t) => t.dir === name);
    const ratio = perFileMs(row.tasks[roomyTask[variant]][role]) / perFileMs(row.syncCopy);
    lines.push(`- ${name}, title ${variant === 'longer' ? 'longer' : 'of the same length'}: read ${pair(small[role].rchar, large[role].rchar)}, written ${pair(small[role].wchar, large[role].wchar)} bytes `
      + `(small / large, ${how(large[role])}), independent of the audio size: ${metOr(grows <= SIZE_INDEPENDENT)}; `
      + `time ${fixed(perFileMs(row.tasks[roomyTask[variant]][role]), 2)} ms, ${fixed(ratio, 3)}× a durable copy, target a small fraction of it.`);
  }
  for (const [dir, task] of movingSaves) {
    const row = s.timing.find((t) => t.dir === dir);
    const ratio = perFileMs(row.tasks[task][role]) / perFileMs(row.syncCopy);
    lines.push(`- ${dir}, ${taskLabel[task]}: ${fixed(perFileMs(row.tasks[task][role]), 2)} ms against ${fixed(perFileMs(row.syncCopy), 2)} ms for copy, fsync, rename: `
      + `${fixed(ratio, 2)}×, target at most ${MOVING_LIMIT}×: ${metOr(ratio <= MOVING_LIMIT)}.`);
  }
  return lines;
}

export function renderSaves(s) {
  const builds = s.builds.map((b) => `${b.role}, commit ${b.commit}`).join('; ');
  return [
    '## Saves', '', `Builds: ${builds}.`, '',
    ...timingSection(s), ...bytesSection(s), ...rssSection(s), ...sparseSection(s),
    '### Save targets (the build "after")', '', ...saveTargets(s), '',
  ].join('\n');
}
