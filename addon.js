'use strict';

// Finds the native add-on for this machine. One built here from source (build/Release) comes
// first: it exists only where the package was built, by a developer or by an install that found
// no prebuild that fits. Else the prebuilt one for the platform, the processor and, on Linux, the
// C library: prebuilds/linux-x64, linux-arm64 and win32-x64; the Linux ones need glibc, so a musl
// system builds from source.
const fs = require('node:fs');
const path = require('node:path');

const builtHere = path.join(__dirname, 'build', 'Release', 'sonitag.node');
const buildScript = path.join(__dirname, 'scripts', 'install.js');
const buildHint = `build it from source (this needs CMake 3.20 or newer, a C++20 compiler and zlib): node ${JSON.stringify(buildScript)}`;

// The C library the running node was linked with: musl's program interpreter, named near the
// start of the executable, is /lib/ld-musl-<arch>.so.1.
function nodeUsesMusl() {
  let fd;
  try {
    fd = fs.openSync(process.execPath, 'r');
    const head = Buffer.alloc(4096);
    const length = fs.readSync(fd, head, 0, head.length, 0);
    return head.subarray(0, length).includes('ld-musl-');
  } catch {
    return false;
  } finally {
    if (fd !== undefined) fs.closeSync(fd);
  }
}

// The name of this machine's prebuild: linux-x64, linux-arm64, win32-x64, or one that no
// prebuild has, such as linux-x64-musl or darwin-arm64.
function platformName() {
  const name = `${process.platform}-${process.arch}`;
  return process.platform === 'linux' && nodeUsesMusl() ? `${name}-musl` : name;
}

function prebuildPath(platform = platformName()) {
  return path.join(__dirname, 'prebuilds', platform, 'sonitag.node');
}

// The add-on file this machine loads; throws when there is none.
function addonPath() {
  if (fs.existsSync(builtHere)) return builtHere;
  const platform = platformName();
  const prebuilt = prebuildPath(platform);
  if (fs.existsSync(prebuilt)) return prebuilt;
  throw new Error(`sonitag has no prebuilt add-on for ${platform}, and none was built in ${__dirname}; ${buildHint}`);
}

function loadAddon() {
  const file = addonPath();
  try {
    return require(file);
  } catch (error) {
    // A prebuild that the system cannot load: another processor, or a glibc older than the
    // prebuild needs. Errors thrown by the module entry itself pass through unchanged.
    if (file === builtHere || error.code !== 'ERR_DLOPEN_FAILED') throw error;
    throw new Error(`The prebuilt add-on for ${platformName()} does not load here (${error.message}); ${buildHint}`,
      { cause: error });
  }
}

module.exports = { addonPath, loadAddon, platformName, prebuildPath, builtHere };
