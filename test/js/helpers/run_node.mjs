// Runs a script in a child `node` process and gives back how it ended.
import { spawn } from 'node:child_process';

export function runNode(args, { stdin } = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, args, { stdio: ['pipe', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (chunk) => { stdout += chunk; });
    child.stderr.on('data', (chunk) => { stderr += chunk; });
    child.on('error', reject);
    child.on('close', (code, signal) => resolve({ code, signal, stdout, stderr }));
    child.stdin.end(stdin ?? '');
  });
}

// Runs `source` as an ES module in a child process.
export function runModule(source, nodeOptions = []) {
  return runNode([...nodeOptions, '--input-type=module', '-'], { stdin: source });
}
