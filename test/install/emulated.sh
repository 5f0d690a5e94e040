#!/usr/bin/env bash
# The packed tarball installed and used on the platforms this machine only emulates: linux-arm64
# under qemu-aarch64 and win32-x64 under Wine, with the Nodes of scripts/emulated.sh. In each, the
# platform's own node runs this machine's npm (npm-cli.js, which is JavaScript) to install the
# tarball into an empty project, then use_installed.mjs loads the package by require and import,
# checks that the prebuild for the platform is the one add-on loaded, and writes and reads a tag;
# then the sonitag command reads it. Neither emulated world has a compiler, CMake or zlib.
# npm runs the package's install script in both, with the platform's node, so the script decides
# on that platform's prebuild; a build it fell back to would find no npx and fail.
#   linux-arm64: the PATH holds the arm64 node and a shell alone. The command runs through npm's
#     bin link, which finds that node by its #!/usr/bin/env line.
#   win32-x64: npm runs the script with Wine's cmd.exe, which finds node.exe by WINEPATH. Wine's
#     cmd.exe cannot run npm's .cmd shim, so the command is bin/sonitag.mjs run by node.exe, and
#     the shim is checked to name it. A copy of node.exe named renamed.exe loads the package too,
#     with no node.exe to be found and with one on the PATH.
# Usage: test/install/emulated.sh [linux-arm64|win32-x64...]   (default: both)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
source scripts/emulated.sh
platforms=("$@")
[ ${#platforms[@]} -gt 0 ] || platforms=(linux-arm64 win32-x64)
work=$(mktemp -d "${TMPDIR:-/tmp}/sonitag-emulated.XXXXXX")
trap 'rm -rf "$work"' EXIT
npm_cli=$(dirname "$(readlink -f "$(command -v npm)")")/npm-cli.js
[ -f "$npm_cli" ] || { echo "install test: no npm-cli.js beside $(readlink -f "$(command -v npm)")" >&2; exit 1; }
# Offline: the tarball has no dependencies, so npm has nothing to fetch.
npm_flags=(--offline --no-audit --no-fund --no-update-notifier --cache "$work/npm-cache")

fail() { echo "install test: $*" >&2; exit 1; }
for platform in "${platforms[@]}"; do
  [ -f "prebuilds/$platform/sonitag.node" ] || fail "no prebuilds/$platform/sonitag.node: run scripts/make_prebuilds.sh $platform first"
done

npm pack --silent --pack-destination "$work" >/dev/null
tarball=$(echo "$work"/sonitag-*.tgz)

project() {
  local dir=$work/$1
  mkdir -p "$dir"
  echo '{ "name": "app", "version": "1.0.0", "private": true }' >"$dir/package.json"
  cp "$root/test/install/use_installed.mjs" "$dir/"
  echo "$dir"
}

# The title the sonitag command printed in a file.
title() { node -e 'process.stdout.write(JSON.parse(require("fs").readFileSync(process.argv[1], "utf8")).title)' "$1"; }

linux_arm64() {
  arm64_node_init
  local dir bin=$work/arm64-bin
  dir=$(project linux-arm64)
  mkdir -p "$bin"
  # The arm64 world's PATH holds its node and the shell npm runs scripts with, nothing else.
  printf '#!/bin/sh\nexec %s %s "$@"\n' "$(command -v "${arm64_node[0]}")" "$(printf '%q ' "${arm64_node[@]:1}")" >"$bin/node"
  chmod +x "$bin/node"
  ln -s "$(readlink -f /bin/sh)" "$bin/sh"
  local world=(env -i HOME="$work/home" PATH="$bin")
  for tool in cc c++ gcc g++ clang cmake make ninja npx; do
    ! "${world[@]}" sh -c "command -v $tool" >/dev/null || fail "linux-arm64: $tool is on the PATH"
  done
  echo "== linux-arm64 (qemu): npm install of the tarball by the arm64 node"
  (cd "$dir" && "${world[@]}" node "$npm_cli" install "${npm_flags[@]}" --foreground-scripts "$tarball" >"$work/arm64-npm.log" 2>&1) ||
    { cat "$work/arm64-npm.log"; fail "linux-arm64: npm install failed"; }
  grep -qx '> node scripts/install.js' "$work/arm64-npm.log" || fail "linux-arm64: npm ran no install script"
  (cd "$dir" && "${world[@]}" node use_installed.mjs linux-arm64) || fail "linux-arm64: the installed package does not work"
  (cd "$dir" && "${world[@]}" node_modules/.bin/sonitag read song.mp3 >"$work/arm64-read.json") || fail "linux-arm64: sonitag read failed"
  [ "$(title "$work/arm64-read.json")" = Installed ] || fail "linux-arm64: sonitag read printed $(cat "$work/arm64-read.json")"
}

win32_x64() {
  win_node_init
  local dir out=$work/win32-out.txt
  dir=$(project win32-x64)
  run_win() { (cd "$dir" && "${win_node[@]}" "$@" >"$out" 2>"$out.stderr") ||
    { cat "$out"; grep -v '^[0-9a-f]*:fixme:' "$out.stderr" >&2 || true; return 1; }; }
  local node_exe_dir
  node_exe_dir=$(dirname "${win_node[1]}")
  export WINEPATH="Z:${node_exe_dir//\//\\}"
  echo "== win32-x64 (Wine): npm install of the tarball by node.exe"
  run_win "$npm_cli" install "${npm_flags[@]}" --foreground-scripts "$tarball" || fail "win32-x64: npm install failed"
  grep -qx '> node scripts/install.js' "$out" || fail "win32-x64: npm ran no install script"
  grep -q 'sonitag[\\/]bin[\\/]sonitag\.mjs' "$dir/node_modules/.bin/sonitag.cmd" || fail "win32-x64: npm made no sonitag.cmd"
  run_win use_installed.mjs win32-x64 || fail "win32-x64: the installed package does not work"
  cat "$out"
  # A host of another name binds the add-on to itself: alone, and with a node.exe on the PATH,
  # which the add-on must not load and call into.
  cp "${win_node[1]}" "$dir/renamed.exe"
  local with_node_exe=$WINEPATH
  unset WINEPATH
  (cd "$dir" && "${win_node[0]}" renamed.exe use_installed.mjs win32-x64 >"$out" 2>"$out.stderr") ||
    { cat "$out"; fail "win32-x64: renamed.exe does not load the add-on"; }
  export WINEPATH=$with_node_exe
  (cd "$dir" && "${win_node[0]}" renamed.exe use_installed.mjs win32-x64 >"$out" 2>"$out.stderr") ||
    { cat "$out"; fail "win32-x64: renamed.exe does not load the add-on with a node.exe on the PATH"; }
  echo "win32-x64: renamed.exe loads it, with and without a node.exe on the PATH"
  run_win node_modules/sonitag/bin/sonitag.mjs read song.mp3 || fail "win32-x64: sonitag read failed"
  [ "$(title "$out")" = Installed ] || fail "win32-x64: sonitag read printed $(cat "$out")"
}

for platform in "${platforms[@]}"; do
  case $platform in
    linux-arm64) linux_arm64 ;;
    win32-x64) win32_x64 ;;
    *) fail "no such platform: $platform (linux-arm64, win32-x64)" ;;
  esac
done
echo "install: the tarball works on ${platforms[*]}"
