#!/usr/bin/env bash
# The JavaScript suite against an AddressSanitizer build of the add-on, with the runtime preloaded
# into node. The build goes to a copy of the package, so the regular build/ is left alone.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
work=${ASAN_WORK:-$root/build-asan}
rm -rf "$work/package"
mkdir -p "$work/package"
# The benchmark's library and the fuzz corpora are large and play no part in the JavaScript suite.
tar -c --exclude='./build*' --exclude=./node_modules --exclude=./.git --exclude=./bench --exclude=./fuzz . |
  tar -x -C "$work/package"
ln -s "$root/node_modules" "$work/package/node_modules"
cd "$work/package"
jobs=$(nproc)
node scripts/build.js --jobs "$jobs" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONITAG_ASAN=ON >"$work/build.log" 2>&1 ||
  { tail -30 "$work/build.log"; exit 1; }
runtime=$(g++ -print-file-name=libasan.so)
# Node keeps some memory until exit on purpose, so leaks are not reported; every other error
# (overflows, use after free, double frees) ends the run.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:halt_on_error=1:detect_odr_violation=0
status=0
# A test file a core, as scripts/test.sh runs them.
js_concurrency=()
node --test-concurrency=1 -e '' 2>/dev/null && js_concurrency=(--test-concurrency="$jobs")
LD_PRELOAD=$runtime node --test "${js_concurrency[@]}" test/js/ >"$work/test.log" 2>&1 || status=$?
tail -9 "$work/test.log"
# Each failed test with what it reported, so that a failure in CI can be read from its log.
if [ "$status" -ne 0 ]; then grep -E -A40 '^ *not ok' "$work/test.log" | head -400 || true; fi
# Read whole, not through a pipe that grep may close early (nm would then fail with SIGPIPE).
symbols=$(nm -D build/Release/sonitag.node)
[[ $symbols == *__asan_report* ]] || { echo "the add-on was built without AddressSanitizer"; exit 1; }
if grep -q 'ERROR: AddressSanitizer' "$work/test.log"; then
  grep -A30 -m1 'ERROR: AddressSanitizer' "$work/test.log"
  exit 1
fi
exit "$status"
