// Where the benchmark keeps what it builds; all of it is ignored by git.
import { fileURLToPath } from 'node:url';

export const benchDir = fileURLToPath(new URL('../', import.meta.url));
export const libraryDir = `${benchDir}library`;
export const manifestPath = `${libraryDir}/manifest.json`;
export const resultsDir = `${benchDir}results`;
export const scratchDir = `${libraryDir}/scratch`;
