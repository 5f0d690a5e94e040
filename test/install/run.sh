#!/usr/bin/env bash
# The package as a user installs it: `npm pack`, then the tarball installed into empty projects
# with a PATH that holds node, npm, pnpm, a shell and no build tool (no compiler, CMake or make), by
# `npm install`, `npm install --ignore-scripts` and pnpm 10 with its default settings, each then
# reading and writing a tag through require, import and the sonitag command. npm pack and npm publish
# refuse a package that lacks a prebuild or holds one that fails its checks. Then a tarball without
# the prebuild for this machine, installed offline: npm's install script builds it where CMake, a
# compiler and zlib are there, and where one is missing says which and what to run once it is
# there; with install scripts not run, the error names the platform and the command that builds
# from source. Takes the prebuilds from prebuilds/ (scripts/make_prebuilds.sh makes them).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
cache=${XDG_CACHE_HOME:-$HOME/.cache}/sonitag
work=$(mktemp -d "${TMPDIR:-/tmp}/sonitag-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
platform=linux-x64

fail() { echo "install test: $*" >&2; exit 1; }
[ -f "prebuilds/$platform/sonitag.node" ] || fail "no prebuilds/$platform/sonitag.node: run scripts/make_prebuilds.sh $platform first"

# pnpm 10, installed once into the cache.
pnpm_dir=$cache/pnpm10
[ -x "$pnpm_dir/node_modules/.bin/pnpm" ] || npm install --silent --no-audit --no-fund --prefix "$pnpm_dir" pnpm@10 >/dev/null

# A PATH with node, npm, npx and pnpm alone, the shell npm runs scripts with and the few tools
# pnpm's command shims call.
tools=$work/tools
mkdir -p "$tools"
for tool in node npm npx sh sed dirname uname; do ln -s "$(readlink -f "$(command -v "$tool")")" "$tools/$tool"; done
ln -s "$(readlink -f "$pnpm_dir/node_modules/.bin/pnpm")" "$tools/pnpm"
for tool in cc c++ gcc g++ clang cmake make ninja; do
  ! PATH=$tools command -v "$tool" >/dev/null || fail "$tool is on the stripped PATH"
done
bare() { env PATH="$tools" "$@"; }

echo "== npm pack"
npm pack --silent --pack-destination "$work" >/dev/null
tarball=$(echo "$work"/sonitag-*.tgz)
listing=$(tar -tzf "$tarball")
for want in index.js index.mjs index.d.ts addon.js LICENSE package.json scripts/install.js scripts/build.js CMakeLists.txt \
  cmake/node-api/include/node_api.h cmake/node-api/def/node_api.def cmake/requirements.cmake \
  src/lib/sonitag.map bin/sonitag.mjs "prebuilds/$platform/sonitag.node"; do
  grep -qx "package/$want" <<<"$listing" || fail "the tarball lacks $want"
done
unwanted=$(grep -E '^package/(build|test|bench|fuzz|docs|node_modules)|^package/scripts/[^/]*$' <<<"$listing" | grep -vxE 'package/scripts/(install|build).js' | head -5 || true)
[ -z "$unwanted" ] || fail "the tarball holds $unwanted"
echo "   $(du -k "$tarball" | cut -f1) KiB, $(wc -l <<<"$listing") files"

# Reads a sample's title, writes one and reads it back: through require, import and the command.
use() {
  local project=$1
  cp "$root/samples/mpeg.mp3" "$project/song.mp3"
  (cd "$project" && bare node -e '
    const sonitag = require("sonitag");
    (async () => {
      await sonitag.writeTags("song.mp3", { title: "Installed", track: { no: 7 } });
      const tags = await sonitag.readTags("song.mp3");
      if (tags.title !== "Installed" || tags.track.no !== 7) throw new Error(JSON.stringify(tags));
    })().catch((error) => { console.error(error); process.exit(1); });' &&
    bare node --input-type=module -e '
      import { readTags } from "sonitag";
      const tags = await readTags("song.mp3");
      if (tags.title !== "Installed") throw new Error(JSON.stringify(tags));' &&
    [ "$(bare node_modules/.bin/sonitag read song.mp3 | bare node -e 'process.stdin.on("data", (d) => process.stdout.write(JSON.parse(d).title))')" = Installed ]) ||
    fail "sonitag does not work in $project"
}

project() {
  local dir=$work/$1
  mkdir -p "$dir"
  echo '{ "name": "app", "version": "1.0.0", "private": true }' >"$dir/package.json"
  echo "$dir"
}

installed() {
  local dir=$1/node_modules/sonitag
  [ -f "$dir/prebuilds/$platform/sonitag.node" ] || fail "$1: no prebuild installed"
  [ ! -e "$dir/build" ] || fail "$1: the install built the add-on"
  # sonitag has no dependencies: nothing else is installed.
  local others
  others=$(ls -A "$1/node_modules" | grep -vxE 'sonitag|\.bin|\.package-lock\.json|\.modules\.yaml|\.pnpm|\.pnpm-workspace-state.*\.json' || true)
  [ -z "$others" ] || fail "$1: the install brought $others"
  [ ! -d "$1/node_modules/.pnpm" ] || [ "$(ls "$1/node_modules/.pnpm" | grep -v '^lock\.yaml$\|^node_modules$')" = "$(ls "$1/node_modules/.pnpm" | grep '^sonitag@')" ] ||
    fail "$1: pnpm installed $(ls "$1/node_modules/.pnpm")"
}

echo "== npm install"
dir=$(project npm)
(cd "$dir" && bare npm install --no-audit --no-fund "$tarball" >"$work/npm.log" 2>&1) || { cat "$work/npm.log"; fail "npm install failed"; }
installed "$dir"
use "$dir"

echo "== npm install --ignore-scripts"
dir=$(project npm-ignore-scripts)
(cd "$dir" && bare npm install --ignore-scripts --no-audit --no-fund "$tarball" >"$work/npm-ignore.log" 2>&1) ||
  { cat "$work/npm-ignore.log"; fail "npm install --ignore-scripts failed"; }
installed "$dir"
use "$dir"

echo "== pnpm add"
dir=$(project pnpm)
(cd "$dir" && bare pnpm add --store-dir "$cache/pnpm-store" "$tarball" >"$work/pnpm.log" 2>&1) || { cat "$work/pnpm.log"; fail "pnpm add failed"; }
installed "$dir"
use "$dir"

echo "== npm pack and npm publish refuse a package without every prebuild, each passing its checks"
guarded() {
  local dir=$work/guard-$1 output
  mkdir -p "$dir/scripts"
  cp package.json "$dir/"
  cp scripts/make_prebuilds.sh "$dir/scripts/"
  cp -r prebuilds "$dir/"
  eval "$2"
  for command in pack "publish --dry-run"; do
    output=$(cd "$dir" && npm $command --ignore-scripts=false 2>&1) && fail "npm $command packed $1"
    grep -q "$3" <<<"$output" || fail "npm $command of $1 does not say why: $output"
  done
}
guarded 'a package without the linux-arm64 prebuild' 'rm -r "$dir/prebuilds/linux-arm64"' 'prebuilds/linux-arm64/sonitag.node is missing'
guarded 'a package whose linux-arm64 prebuild is an x64 one' \
  'cp prebuilds/linux-x64/sonitag.node "$dir/prebuilds/linux-arm64/"' 'prebuilds/linux-arm64/sonitag.node is not for AArch64'

echo "== no prebuild for this machine: the source build, offline"
mkdir -p "$work/repack"
tar -xzf "$tarball" -C "$work/repack"
rm -r "$work/repack/package/prebuilds/$platform"
tar -czf "$work/sonitag-source.tgz" -C "$work/repack" package
# npm runs the install script, which builds with what the PATH holds and fetches nothing. Where
# a tool is missing, the failure names it and the command to run once it is there: npm has taken
# the package out again, so that command installs it anew.
offline=(--offline --no-audit --no-fund --cache "$work/npm-cache")
source_install() {
  local dir
  dir=$(project "source-$1")
  (cd "$dir" && env PATH="$2" ${3:+CMAKE_TOOLCHAIN_FILE="$3"} npm install "${offline[@]}" "$work/sonitag-source.tgz" >"$work/source-$1.log" 2>&1)
}
refused() {
  local case=$1 path=$2 needs=$3 toolchain=${4:-} output
  source_install "$case" "$path" "$toolchain" && fail "the source build worked with $case"
  output=$(cat "$work/source-$case.log")
  grep -qF "$needs" <<<"$output" || fail "with $case the failure does not say: $needs: $output"
  grep -qF 'Then install it again: npm install sonitag' <<<"$output" || fail "with $case the failure names no command that works: $output"
  ! grep -qiE 'ENOTCACHED|cmake-js|npx' <<<"$output" || fail "with $case the failure blames something else: $output"
  [ ! -e "$work/source-$case/node_modules/sonitag" ] || fail "with $case npm left the package installed"
}
build_tools=$work/build-tools
mkdir -p "$build_tools/old-cmake"
for tool in cmake ninja make; do
  ! command -v "$tool" >/dev/null || ln -s "$(readlink -f "$(command -v "$tool")")" "$build_tools/$tool"
done
printf '#!/bin/sh\necho "cmake version 3.18.4"\n' >"$build_tools/old-cmake/cmake"
chmod +x "$build_tools/old-cmake/cmake"
# A toolchain file that finds programs as usual and libraries and headers nowhere.
printf 'set(%s)\n' 'CMAKE_FIND_ROOT_PATH /nonexistent' 'CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY' 'CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY' \
  >"$work/no-libraries.cmake"
refused 'no CMake' "$tools" 'sonitag needs CMake 3.20 or newer, and there is no cmake on the PATH'
refused 'CMake 3.18' "$build_tools/old-cmake:$tools" 'sonitag needs CMake 3.20 or newer; the cmake on the PATH is 3.18.4'
refused 'no compiler' "$build_tools:$tools" 'sonitag needs a C++20 compiler (GCC 10, Clang 12 or newer), and none was found'
refused 'no zlib' "$PATH" 'sonitag needs the zlib headers and library' "$work/no-libraries.cmake"
source_install tools "$PATH" || { tail -30 "$work/source-tools.log"; fail "the source build failed with the tools there"; }
dir=$work/source-tools
[ -f "$dir/node_modules/sonitag/build/Release/sonitag.node" ] || fail "the source build left no add-on"
use "$dir"

echo "== no prebuild for this machine, install scripts not run"
dir=$(project source-ignore-scripts)
(cd "$dir" && bare npm install --ignore-scripts "${offline[@]}" "$work/sonitag-source.tgz" >"$work/source.log" 2>&1) ||
  { cat "$work/source.log"; fail "npm install --ignore-scripts of the source tarball failed"; }
message=$(cd "$dir" && bare node -e 'require("sonitag")' 2>&1) && fail "sonitag loaded with no add-on"
command=$(sed -n 's/.*zlib): \(node ".*install.js"\)$/\1/p' <<<"$message")
grep -q "no prebuilt add-on for $platform" <<<"$message" && [ -n "$command" ] ||
  fail "the error does not name the platform and the command: $message"
# Run by hand, the command says what is missing, and names itself to run again.
output=$(cd "$dir" && eval "bare $command" 2>&1) && fail "the source build worked with no build tools"
grep -qF 'sonitag needs CMake 3.20 or newer' <<<"$output" && grep -qF "Then install it again: $command" <<<"$output" ||
  fail "the failed build does not say what it needs and what to run: $output"
echo "install: every install works"
