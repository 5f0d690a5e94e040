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
fuzz_seconds=${SONITAG_FUZZ_SECONDS:-20}

node scripts/build.js --jobs "$jobs" -DSONITAG_TESTS=ON
ctest --test-dir build --output-on-failure --no-tests=error --parallel "$jobs"
node --test test/js/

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
