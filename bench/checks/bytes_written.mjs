// Writes a title into the file at argv[2] and prints the bytes this process wrote meanwhile.
import { readFileSync } from 'node:fs';

import { writeTags } from '../../index.mjs';

const written = () => Number(/wchar: (\d+)/.exec(readFileSync('/proc/self/io', 'utf8'))[1]);
await writeTags(process.argv[2], { title: 'warm up the module and the pool' });
const before = written();
await writeTags(process.argv[2], { title: 'A longer title written by the check' });
process.stdout.write(`${JSON.stringify({ bytesWritten: written() - before })}\n`);
