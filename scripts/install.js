#!/usr/bin/env node
'use strict';

// The package's install step. Where the prebuilt add-on for this machine loads and nothing was
// built here before, there is nothing to do. Otherwise (no prebuild fits, it does not load, or
// this is a checkout being developed in) the add-on is built from source by scripts/build.js,
// which needs CMake 3.20 or newer, a C++20 compiler and zlib, and fetches nothing. When the build
// cannot run, the message names what this machine lacks and how to install it, and the command
// to run afterwards: a failed install leaves no package behind (npm removes it again), so that
// command installs the package anew.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

const { builtHere, platformName, prebuildPath } = require('../addon.js');
const { build } = require('./build.js');

const minimumCmake = '3.20';

function prebuildLoads() {
  const prebuilt = prebuildPath();
  if (!fs.existsSync(prebuilt)) return false;
  try {
    require(prebuilt);
    return true;
  } catch (error) {
    console.error(`sonitag: the prebuilt add-on for ${platformName()} does not load here (${error.message}); building from source`);
    return false;
  }
}

function versionAtLeast(version, minimum) {
  const [a, b] = [version, minimum].map((text) => text.split('.').map(Number));
  return a[0] > b[0] || (a[0] === b[0] && a[1] >= b[1]);
}

// What this machine lacks, as one line, found before the build (CMake itself) or in the output
// of its configure step (the compiler, make or ninja, and what cmake/requirements.cmake checks).
function cmakeMissing() {
  const run = spawnSync('cmake', ['--version'], { encoding: 'utf8' });
  if (run.error) return `sonitag needs CMake ${minimumCmake} or newer, and there is no cmake on the PATH`;
  const version = /cmake version (\d+\.\d+[^\s]*)/.exec(run.stdout)?.[1];
  if (version && !versionAtLeast(version, minimumCmake)) return `sonitag needs CMake ${minimumCmake} or newer; the cmake on the PATH is ${version}`;
  return null;
}

function configureMissing(output) {
  // CMake indents a message's lines and wraps them; one line of ours is rebuilt from them.
  const ours = /sonitag needs[^]*?(?=\n\s*\n|\nCall Stack|$)/.exec(output);
  if (ours) return ours[0].replace(/\s*\n\s*/g, ' ');
  if (/No CMAKE_CX?X?_COMPILER could be found|CMAKE_CX?X?_COMPILER:[^]*?was not found/.test(output)) {
    return 'sonitag needs a C++20 compiler (GCC 10, Clang 12 or newer), and none was found (CC, CXX and the PATH)';
  }
  if (/unable to find a build program|CMAKE_MAKE_PROGRAM is not set/.test(output)) return 'sonitag needs make (or ninja) to build, and none was found';
  return null;
}

// Run by the package manager as sonitag's install script, or by hand.
function retryCommand() {
  const { npm_lifecycle_event: event, npm_package_name: name } = process.env;
  if (event !== 'install' || name !== 'sonitag') return `node ${JSON.stringify(__filename)}`;
  const agent = process.env.npm_config_user_agent || '';
  if (agent.startsWith('pnpm/')) return 'pnpm add sonitag';
  if (agent.startsWith('yarn/')) return 'yarn add sonitag';
  return 'npm install sonitag';
}

function fail(reason) {
  console.error(`sonitag: the add-on cannot be built here. There is no prebuilt add-on for ${platformName()}, or it does not load.
${reason}.
  Debian, Ubuntu: apt-get install cmake g++ make zlib1g-dev    Fedora, RHEL: dnf install cmake gcc-c++ make zlib-devel
  Alpine: apk add cmake g++ make zlib-dev                      macOS: xcode-select --install && brew install cmake
  (where the system's CMake is older than ${minimumCmake}: pip install cmake)
Then install it again: ${retryCommand()}`);
  process.exit(1);
}

if (!fs.existsSync(builtHere) && prebuildLoads()) process.exit(0);

const cmake = cmakeMissing();
if (cmake) fail(cmake);
const failed = build({ jobs: Math.min(os.availableParallelism?.() ?? os.cpus().length, 8), capture: true });
if (!failed) process.exit(0);
const missing = failed.step === 'configure' && configureMissing(failed.output);
if (missing) fail(missing);
// Anything else is a fault of the build itself: its own words say more than a guess would.
const log = path.join(os.tmpdir(), `sonitag-build-${process.pid}.log`);
fs.writeFileSync(log, failed.output);
console.error(failed.output.split('\n').slice(-40).join('\n'));
fail(`The ${failed.step} step failed${failed.error ? ` (${failed.error.message})` : ''}; its whole output is in ${log}`);
