// Runs a script as an unprivileged user: as user and group 65534 when we are root (root ignores
// permission bits), as ourselves otherwise.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { chownSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const runningAsRoot = process.getuid?.() === 0;
const setprivFound = spawnSync('setpriv', ['--version']).status === 0;

// Test options that skip a test where the user cannot be dropped.
export const unprivilegedOptions = runningAsRoot && !setprivFound ? { skip: 'setpriv is not available to drop root' } : {};

// The user the scripts run as.
export const unprivilegedId = runningAsRoot ? 65534 : process.getuid?.();

// Runs `script` (CommonJS) in a child node; gives back what it printed.
// The script gets a home of its own, as a user has: saves keep records there that cannot be kept
// beside their file.
export function runUnprivileged(script) {
  const command = runningAsRoot ? 'setpriv' : process.execPath;
  const args = runningAsRoot ? ['--reuid=65534', '--regid=65534', '--clear-groups', process.execPath, '-e', script] : ['-e', script];
  const home = mkdtempSync(join(tmpdir(), 'sonitag-home-'));
  try {
    if (runningAsRoot) chownSync(home, 65534, 65534);
    const run = spawnSync(command, args, { encoding: 'utf8', env: { ...process.env, HOME: home, XDG_STATE_HOME: '' } });
    assert.equal(run.status, 0, run.stderr);
    return run.stdout;
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
}
