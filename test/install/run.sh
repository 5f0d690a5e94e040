#!/usr/bin/env bash
# The package as a user installs it: `npm pack`, then the tarball installed into empty projects
# with a PATH that holds node, npm, pnpm, a shell and no build tool (no compiler, CMake or make), by
# `npm install`, `npm install --ignore-scripts` and pnpm 10 with its default settings, each then
# reading and writing a tag through require, import and the sonitag command. Then a tarball without
# the prebuild for this machine: the error names the platform and the command that builds from
# source, that command says what to install when the tools are missing, and builds when they are
# there. Takes the prebuild from prebuilds/linux-x64 (scripts/prebuild.sh makes it).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
cache=${XDG_CACHE_HOME:-$HOME/.cache}/sonitag
work=$(mktemp -d "${TMPDIR:-/tmp}/sonitag-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
platform=linux-x64

fail() { echo "install test: $*" >&2; exit 1; }
[ -f "prebuilds/$platform/sonitag.node" ] || fail "no prebuilds/$platform/sonitag.node: run scripts/prebuild.sh $platform first"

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
for want in index.js index.mjs index.d.ts addon.js LICENSE package.json scripts/install.js CMakeLists.txt \
  src/lib/sonitag.map bin/sonitag.mjs "prebuilds/$platform/sonitag.node"; do
  grep -qx "package/$want" <<<"$listing" || fail "the tarball lacks $want"
done
unwanted=$(grep -E '^package/(build|test|bench|fuzz|docs|node_modules|scripts/[^i])' <<<"$listing" | head -5 || true)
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
  [ ! -e "$1/node_modules/cmake-js" ] && [ ! -e "$1/node_modules/.pnpm/node_modules/cmake-js" ] ||
    fail "$1: cmake-js was installed"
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

echo "== no prebuild for this machine"
mkdir -p "$work/repack"
tar -xzf "$tarball" -C "$work/repack"
rm -r "$work/repack/package/prebuilds/$platform"
tar -czf "$work/sonitag-source.tgz" -C "$work/repack" package
dir=$(project source)
(cd "$dir" && bare npm install --ignore-scripts --no-audit --no-fund "$work/sonitag-source.tgz" >"$work/source.log" 2>&1) ||
  { cat "$work/source.log"; fail "npm install --ignore-scripts of the source tarball failed"; }
message=$(cd "$dir" && bare node -e 'require("sonitag")' 2>&1) && fail "sonitag loaded with no add-on"
command=$(sed -n 's/.*zlib): \(node ".*install.js"\)$/\1/p' <<<"$message")
grep -q "no prebuilt add-on for $platform" <<<"$message" && [ -n "$command" ] ||
  fail "the error does not name the platform and the command: $message"
# Without the build tools the command says what is missing; with them it builds.
output=$(cd "$dir" && eval "bare $command" 2>&1) && fail "the source build worked with no compiler"
grep -q 'CMake 3.20 or newer' <<<"$output" || fail "the failed build does not say what it needs: $output"
(cd "$dir" && eval "$command" >"$work/build.log" 2>&1) || { tail -30 "$work/build.log"; fail "the source build failed"; }
[ -f "$dir/node_modules/sonitag/build/Release/sonitag.node" ] || fail "the source build left no add-on"
use "$dir"
echo "install: every install works"
