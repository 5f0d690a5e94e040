// Measures the saves alone, of this package's build and, when SONITAG_BEFORE names the directory
// of another build, of that one beside it, on the library that build_library.mjs made. Prints the
// tables and keeps them in results/saves.md and results/saves.json.
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { buildLimits } from './support/limits_binary.mjs';
import { manifestPath, resultsDir, scratchDir } from './support/paths.mjs';
import { renderSaves } from './support/save_report.mjs';
import { measureSaves, saveBuilds } from './support/saves.mjs';

if (!existsSync(manifestPath)) {
  console.error('no library yet: run "npm run library" first');
  process.exit(1);
}
mkdirSync(resultsDir, { recursive: true });
rmSync(scratchDir, { recursive: true, force: true });
mkdirSync(scratchDir, { recursive: true });

const saves = measureSaves({
  manifest: JSON.parse(readFileSync(manifestPath, 'utf8')), builds: saveBuilds(), node: process.execPath, limits: buildLimits(),
  log: (text) => process.stderr.write(`${text}\n`),
});
writeFileSync(join(resultsDir, 'saves.json'), JSON.stringify({ when: new Date().toISOString(), saves }, null, 1));
const report = renderSaves(saves);
writeFileSync(join(resultsDir, 'saves.md'), report);
process.stdout.write(report);
rmSync(scratchDir, { recursive: true, force: true });
