// The Markdown report of one run: reading, writing, the limits, the size-independence checks and
// the saves.
import { renderSaves } from './save_report.mjs';
import { fixed, markdownTable, mb, rate } from './tables.mjs';

const rssMiB = (maxRssKb) => `${fixed(maxRssKb / 1024, 0)} MiB`;
const perFileMs = (r) => (r.seconds * 1000) / r.files;

function readingSection(results, { label, peers }) {
  const rows = results.reading;
  const find = (contender, inFlight, set = 'all') => rows.find((r) => r.contender === contender && r.inFlight === inFlight && r.set === set);
  const best = (inFlight) => peers.map((p) => find(p, inFlight)).filter(Boolean).sort((a, b) => b.files / b.seconds - a.files / a.seconds)[0];
  const cAll = results.limits.tagBytes.all;
  const own = find('sonitag', 1);
  const ratioCell = (r, peerBest, sonitagSame) => {
    if (r.contender === 'sonitag') return `${fixed(rate(r.files, r.seconds) / rate(peerBest.files, peerBest.seconds), 1)}× best peer`;
    if (r.contender === 'sonitag_metadata') return `${fixed(rate(r.files, r.seconds) / rate(sonitagSame.files, sonitagSame.seconds), 2)}× readTags`;
    return `sonitag ${fixed(rate(sonitagSame.files, sonitagSame.seconds) / rate(r.files, r.seconds), 1)}×`;
  };
  const metadataTargets = [1, 16].map((inFlight) => find('sonitag_metadata', inFlight)).filter(Boolean).map((m) => {
    const tags = rate(m.files, m.seconds) / rate(find('sonitag', m.inFlight).files, find('sonitag', m.inFlight).seconds);
    const mm = find('music_metadata', m.inFlight);
    return `- ${m.inFlight} in flight: readMetadata ${fixed(tags, 2)}× the files/s of readTags, target at least 0.7×; ` +
      `${fixed(rate(m.files, m.seconds) / rate(mm.files, mm.seconds), 1)}× music-metadata's parseFile, target at least 10×.`;
  });
  // Time per file against the floor's at the same number in flight, on the same files.
  const overFloor = (r) => {
    const floor = find('floor', r.inFlight, r.set);
    return floor ? `${fixed(perFileMs(r) / perFileMs(floor), 2)}×` : '—';
  };
  const table = rows.map((r) => {
    const peerBest = r.set === 'all' ? best(r.inFlight) : find('node_id3', r.inFlight, 'mp3') ?? r;
    const sonitagSame = find('sonitag', r.inFlight, r.set) ?? own;
    return [
      `${label[r.contender]}${r.set === 'mp3' && r.contender === 'sonitag' ? ' (MP3 only)' : ''}`,
      String(r.inFlight),
      fixed(rate(r.files, r.seconds)),
      fixed(mb(r.bytes) / r.seconds),
      rssMiB(r.maxRssKb),
      ratioCell(r, peerBest, sonitagSame),
      overFloor(r),
      `${r.withCover}/${r.files}`,
    ];
  });
  const floor1 = find('floor', 1);
  table.push(['C, tag bytes only, 1 thread', '1', fixed(rate(cAll.files, cAll.seconds)), fixed(mb(cAll.bytes) / cAll.seconds), '—', '—',
    floor1 ? `${fixed(((cAll.seconds * 1000) / cAll.files) / perFileMs(floor1), 2)}×` : '—', '—']);
  const s1 = rate(own.files, own.seconds);
  const s16 = rate(find('sonitag', 16).files, find('sonitag', 16).seconds);
  const peer = best(1);
  const c = rate(cAll.files, cAll.seconds);
  return [
    `## Reading every field and the cover (${results.reading[0].files} files, ${fixed(mb(results.reading[0].bytes))} MB)`,
    '',
    markdownTable(['contender', 'in flight', 'files/s', 'MB/s', 'peak RSS', 'ratio', 'time ÷ floor', 'title and cover read'], table),
    '',
    ...[1, 16].filter((n) => find('floor', n)).map((n) => `- ${n === 1 ? 'one at a time' : `${n} in flight`}: sonitag takes ${overFloor(find('sonitag', n))} the floor's time per call; target at most 1.15×.`),
    `- sequential: sonitag ${fixed(s1)} files/s, ${fixed(s1 / rate(peer.files, peer.seconds), 1)}× the fastest peer (${label[peer.contender]}, ${fixed(rate(peer.files, peer.seconds))} files/s); target at least 10×.`,
    `- sequential: the C tag-bytes reader is ${fixed(c / s1, 1)}× faster than sonitag; target at most 2×.`,
    `- 16 in flight: sonitag ${fixed(s16)} files/s, ${fixed(s16 / c, 2)}× the single-threaded C reader; target above 1×.`,
    ...metadataTargets,
    '',
  ].join('\n');
}

// How sonitag's time compares with the fastest peer's, said the way round that reads as a speed-up.
function against(peer, own, label) {
  if (!peer) return '—';
  const speedUp = perFileMs(peer) / perFileMs(own);
  return speedUp >= 1 ? `${fixed(speedUp, 1)}× faster than ${label[peer.contender]}` : `${label[peer.contender]} ${fixed(1 / speedUp, 1)}× faster`;
}

function writingSection(results, { label }) {
  const dirs = [...new Set(results.writing.map((r) => r.dir))];
  const lines = [];
  for (const task of ['write-title', 'replace-cover']) {
    const rows = [];
    for (const dir of dirs) {
      const copy = results.limits[`copy-${dir}`];
      const syncCopy = results.limits[`sync-copy-${dir}`];
      const inDir = results.writing.filter((r) => r.task === task && r.dir === dir);
      const peersInDir = inDir.filter((r) => r.contender !== 'sonitag').sort((a, b) => perFileMs(a) - perFileMs(b));
      for (const r of inDir) {
        rows.push([dir, label[r.contender], fixed(perFileMs(r), 2), fixed(rate(r.files, r.seconds)), rssMiB(r.maxRssKb),
          r.contender === 'sonitag' ? against(peersInDir[0], r, label) : '',
          r.contender === 'sonitag' ? `${fixed(perFileMs(r) / perFileMs(copy), 2)}×` : '',
          r.contender === 'sonitag' ? `${fixed(perFileMs(r) / perFileMs(syncCopy), 2)}×` : '']);
      }
      rows.push([dir, 'C, copy the file once', fixed(perFileMs(copy), 2), fixed(rate(copy.files, copy.seconds)), '—', '', '1×', '']);
      rows.push([dir, 'C, copy, fsync, rename over the file', fixed(perFileMs(syncCopy), 2), fixed(rate(syncCopy.files, syncCopy.seconds)), '—', '', '', '1×']);
    }
    lines.push(`## ${task === 'write-title' ? 'Writing a title' : 'Replacing the cover'} (${results.writing[0].files} files of each kind, one at a time)`, '',
      markdownTable(['files', 'contender', 'ms/file', 'files/s', 'peak RSS', 'sonitag against the fastest peer', 'time ÷ copying the file', 'time ÷ copy, fsync, rename'], rows), '');
  }
  return lines.join('\n');
}

function checksSection(results) {
  const c = results.checks;
  const reads = Object.entries(c).filter(([k]) => k.startsWith('rssRead-')).map(([k, v]) => [
    k.slice('rssRead-'.length), fixed(mb(v.small.fileSize), 1), rssMiB(v.small.maxRssKb), fixed(mb(v.large.fileSize), 1), rssMiB(v.large.maxRssKb),
    `${fixed((v.large.maxRssKb - v.small.maxRssKb) / 1024, 1)} MiB`,
  ]);
  const writes = Object.entries(c).filter(([k]) => k.startsWith('rssBufferWrite-')).map(([k, v]) => {
    const extraMiB = (v.write.maxRssKb - v.floor.maxRssKb) / 1024;
    return [k.slice('rssBufferWrite-'.length), fixed(mb(v.fileSize), 1), rssMiB(v.floor.maxRssKb), rssMiB(v.write.maxRssKb),
      `${fixed(extraMiB, 1)} MiB`, `${fixed((v.write.output + v.tagBytes) / 1048576, 1)} MiB`];
  });
  return [
    `## Peak RSS (a process that only loads the module and reads a tiny file: ${rssMiB(c.rssLoad.maxRssKb)})`, '',
    'A path read of a small and a large twin:', '',
    markdownTable(['file', 'small MB', 'peak RSS', 'large MB', 'peak RSS', 'difference'], reads), '',
    'A buffer write of the large twin, against a process that reads the same file into a Buffer and stops (input counted in both):', '',
    markdownTable(['file', 'MB', 'floor', 'with the write', 'write adds', 'output + tag'], writes), '',
  ].join('\n');
}

export function render(results, options) {
  return [
    `# sonitag benchmark, ${results.when.slice(0, 10)}`, '',
    `Node ${results.node}, ${results.cpus} × ${results.cpu}. Files in the page cache (warm).`, '',
    readingSection(results, options),
    writingSection(results, options),
    checksSection(results),
    renderSaves(results.saves),
  ].join('\n');
}
