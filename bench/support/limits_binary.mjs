// Compiles limits/limits.c into the library folder and returns the binary's path.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';

import { benchDir, libraryDir } from './paths.mjs';

export function buildLimits() {
  const limits = join(libraryDir, 'limits');
  execFileSync('cc', ['-O2', '-Wall', '-Wextra', '-o', limits, join(benchDir, 'limits/limits.c')], { stdio: 'inherit' });
  return limits;
}
