#!/usr/bin/env bash
# Every test the project has, in the order a failure is cheapest to find: the C++ suite (with the
# damaged files, the injected faults and the full disk), the JavaScript suite (with permissions
# and load), the Windows build's share of it under Wine, the fuzz corpora and a short fuzz run,
# and the JavaScript suite under ASan.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
fuzz_seconds=${SONITAG_FUZZ_SECONDS:-20}

npx cmake-js configure --CDSONITAG_TESTS=ON
npx cmake-js build --parallel "$jobs"
ctest --test-dir build --output-on-failure --no-tests=error --parallel "$jobs"
node --test test/js/

echo "== the Windows x64 add-on under Wine"
scripts/test_windows.sh

echo "== fuzz targets: committed inputs, then ${fuzz_seconds}s each"
scripts/fuzz.sh build
scripts/fuzz.sh replay
scripts/fuzz.sh run "$fuzz_seconds"

echo "== JavaScript suite under AddressSanitizer"
scripts/asan_js.sh
