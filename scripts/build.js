#!/usr/bin/env node
'use strict';

// Builds the add-on with the CMake on the PATH against the Node-API headers the package ships in
// cmake/node-api, so that nothing is fetched: the install step (scripts/install.js), a checkout's
// own build, the prebuilds and the sanitizer build all come here.
//   node scripts/build.js [--out DIR] [--jobs N] [-DNAME=VALUE...]
// configures DIR (build/ by default) and builds it; the add-on is DIR/Release/sonitag.node.
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const packageDir = path.join(__dirname, '..');
const nodeApiInclude = path.join(packageDir, 'cmake', 'node-api', 'include');

function onPath(program) {
  const names = process.platform === 'win32' ? [`${program}.exe`] : [program];
  return (process.env.PATH || '').split(path.delimiter).some((dir) =>
    dir && names.some((name) => fs.existsSync(path.join(dir, name))));
}

// The arguments of the configure step. CMAKE_JS_INC is the variable cmake-js sets, so that a
// build by cmake-js, where someone prefers it, works the same.
function configureArgs(out, defines) {
  const args = ['-S', packageDir, '-B', out, `-DCMAKE_JS_INC=${nodeApiInclude}`,
    `-DCMAKE_LIBRARY_OUTPUT_DIRECTORY=${path.join(out, 'Release')}`];
  if (!defines.some((define) => define.startsWith('-DCMAKE_BUILD_TYPE='))) args.push('-DCMAKE_BUILD_TYPE=Release');
  // Node-API's functions are found in the process that loads the add-on.
  if (process.platform === 'darwin') args.push('-DCMAKE_SHARED_LINKER_FLAGS=-undefined dynamic_lookup');
  // A build folder keeps the generator it was made with.
  if (!fs.existsSync(path.join(out, 'CMakeCache.txt')) && onPath('ninja')) args.push('-G', 'Ninja');
  return [...args, ...defines];
}

// Configures and builds; with capture, the output is collected instead of shown. Returns the
// step that failed (configure or build) with the output, or null.
function build({ out = path.join(packageDir, 'build'), jobs = os.availableParallelism?.() ?? os.cpus().length,
  defines = [], capture = false } = {}) {
  const steps = [
    ['configure', configureArgs(path.resolve(out), defines)],
    ['build', ['--build', path.resolve(out), '--parallel', String(jobs)]],
  ];
  let output = '';
  for (const [step, args] of steps) {
    const run = spawnSync('cmake', args, { encoding: 'utf8', stdio: capture ? 'pipe' : 'inherit', maxBuffer: 1 << 28 });
    output += `${run.stdout ?? ''}${run.stderr ?? ''}`;
    if (run.error || run.status !== 0) return { step, output, error: run.error };
  }
  return null;
}

module.exports = { build };

if (require.main === module) {
  const options = { defines: [] };
  const argv = process.argv.slice(2);
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--out') options.out = argv[++i];
    else if (argv[i] === '--jobs') options.jobs = Number(argv[++i]);
    else if (argv[i].startsWith('-D')) options.defines.push(argv[i]);
    else {
      console.error(`build.js: unknown argument ${argv[i]}\nusage: node scripts/build.js [--out DIR] [--jobs N] [-DNAME=VALUE...]`);
      process.exit(2);
    }
  }
  const failed = build(options);
  if (failed) {
    console.error(`build.js: the ${failed.step} step failed${failed.error ? ` (${failed.error.message})` : ''}`);
    process.exit(1);
  }
}
