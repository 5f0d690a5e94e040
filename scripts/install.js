#!/usr/bin/env node
'use strict';

// The package's install step. Where the prebuilt add-on for this machine loads and nothing was
// built here before, there is nothing to do. Otherwise (no prebuild fits, it does not load, or
// this is a checkout being developed in) the add-on is built from source with cmake-js, which
// needs CMake 3.20 or newer, a C++20 compiler and zlib. cmake-js is taken from the package's own
// dependencies where it is installed (a checkout has it), else fetched for this build alone.
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const packageDir = path.join(__dirname, '..');
const { builtHere, platformName, prebuildPath } = require('../addon.js');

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

function cmakeJs() {
  try {
    return [process.execPath, require.resolve('cmake-js/bin/cmake-js', { paths: [packageDir] })];
  } catch {
    const npx = process.platform === 'win32' ? 'npx.cmd' : 'npx';
    return [npx, '--yes', 'cmake-js@^8.0.0'];
  }
}

if (!fs.existsSync(builtHere) && prebuildLoads()) process.exit(0);

const [command, ...args] = cmakeJs();
const run = spawnSync(command, [...args, 'compile', '--parallel', '4'], {
  cwd: packageDir,
  stdio: 'inherit',
  shell: process.platform === 'win32',
});
if (run.status === 0) process.exit(0);
console.error(`
sonitag: building the add-on from source failed${run.error ? ` (${run.error.message})` : ''}.
There is no prebuilt add-on for ${platformName()}, or it does not load here; the build needs
CMake 3.20 or newer, a C++20 compiler (GCC 10, Clang 12 or newer) and the zlib headers, e.g.
  apt-get install cmake g++ zlib1g-dev     dnf install cmake gcc-c++ zlib-devel
  apk add cmake g++ make zlib-dev          xcode-select --install && brew install cmake
Then run again: node ${JSON.stringify(__filename)}`);
process.exit(run.status || 1);
