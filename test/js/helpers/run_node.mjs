// Runs a script in a child `node` process and gives back how it ended.
import { spawn } from 'node:child_process';

// `launcher` is a command that runs node, such as ['taskset', '-c', '0']; `env` its environment.
export function runNode(args, { stdin, launcher = [], env } = {}) {
  const [command, ...rest] = [...launcher, process.execPath, ...args];
  return new Promise((resolve, reject) => {
    const child = spawn(command, rest, { stdio: ['pipe', 'pipe', 'pipe'], env });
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
