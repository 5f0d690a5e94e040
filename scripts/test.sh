#!/usr/bin/env bash
# Every test the project has, in the order a failure is cheapest to find: the C++ suite (with the
# damaged files, the injected faults and the full disk), the JavaScript suite (with permissions
# and load), the prebuilt add-ons with the package installed from its tarball and used on linux-x64
# and, emulated, on linux-arm64 under qemu and win32-x64 under Wine, the JavaScript suite against
# the linux-arm64 one under qemu and the win32-x64 one under Wine, the fuzz corpora and a short
# fuzz run, and the JavaScript suite under ASan.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
# The fuzz targets run $jobs at a time: 20 s each, less where they would queue for more than two
# minutes on few cores, 5 s at least. Each starts from a fixed seed, so a shorter run tries a
# prefix of the inputs a longer one tries.
fuzz_targets=$(find fuzz -maxdepth 1 -name '*_fuzzer.cpp' | wc -l)
fuzz_rounds=$(( (fuzz_targets + jobs - 1) / jobs ))
fuzz_default=$(( 120 / fuzz_rounds ))
fuzz_seconds=${SONITAG_FUZZ_SECONDS:-$(( fuzz_default > 20 ? 20 : fuzz_default < 5 ? 5 : fuzz_default ))}
# A test file a core: node's default leaves one core out, which on two is one file at a time
# while most of them wait on child processes. (Node before 20.10 has no such option.)
js_concurrency=()
node --test-concurrency=1 -e '' 2>/dev/null && js_concurrency=(--test-concurrency="$jobs")

node scripts/build.js --jobs "$jobs" -DSONITAG_TESTS=ON
ctest --test-dir build --output-on-failure --no-tests=error --parallel "$jobs"
node --test "${js_concurrency[@]}" test/js/

echo "== prebuilt add-ons, the package as it is installed on each platform, linux-arm64 under qemu, win32-x64 under Wine"
scripts/make_prebuilds.sh linux-x64 linux-arm64 win32-x64
node --test test/install/
test/install/run.sh
test/install/emulated.sh
test/install/older_glibc.sh
scripts/test_arm64.sh
scripts/test_windows.sh

echo "== fuzz targets: committed inputs, then ${fuzz_seconds}s each"
scripts/fuzz.sh build
scripts/fuzz.sh replay
scripts/fuzz.sh run "$fuzz_seconds"

echo "== JavaScript suite under AddressSanitizer"
scripts/asan_js.sh
