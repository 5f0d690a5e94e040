#!/usr/bin/env bash
# The fuzz targets: build them, seed and minimise their corpora, replay the committed inputs, run.
#   scripts/fuzz.sh build             configure and build build-fuzz with clang
#   scripts/fuzz.sh seed              seed every corpus from the fixtures and minimise it
#   scripts/fuzz.sh replay            run every committed corpus and regression input once
#   scripts/fuzz.sh run SECONDS [JOBS] run every target for SECONDS of its own, JOBS at a time
#   scripts/fuzz.sh campaign SECONDS [JOBS] the same, going on past failures and keeping them all
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-fuzz
# One target per fuzz/NAME_fuzzer.cpp, as fuzz/CMakeLists.txt builds them.
targets=()
for source in "$root"/fuzz/*_fuzzer.cpp; do
  name=${source##*/}
  targets+=("${name%_fuzzer.cpp}")
done
max_len=65536
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

fuzz_build() {
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DSONITAG_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j"$(nproc)" --target $(printf '%s_fuzzer ' "${targets[@]}") >/dev/null
}

# The fixtures each target starts from; the read-modify-write and writeMetadata inputs carry what to
# write after the file.
fuzz_seed() {
  local scratch
  scratch=$(mktemp -d)
  for t in "${targets[@]}"; do
    mkdir -p "$scratch/$t" "fuzz/corpus/$t"
    for f in test/fixtures/*; do
      case "$f" in *.sh | *.png | *.jpg) continue ;; esac
      [ "$(stat -c %s "$f")" -le $max_len ] || continue
      cp "$f" "$scratch/$t/"
    done
  done
  python3 - "$scratch/read_modify_write" "$scratch/write_metadata" <<'PY'
import os, random, sys
random.seed(7)
for folder in sys.argv[1:]:
    for name in sorted(os.listdir(folder)):
        record = bytes(random.randrange(256) for _ in range(48))
        with open(os.path.join(folder, name), "ab") as f:
            f.write(record + bytes([len(record)]))
PY
  for t in "${targets[@]}"; do
    "$build/fuzz/${t}_fuzzer" -merge=1 -max_len=$max_len "fuzz/corpus/$t" "$scratch/$t" 2>/dev/null
    echo "$t: $(ls "fuzz/corpus/$t" | wc -l) inputs"
  done
  rm -rf "$scratch"
}

fuzz_replay() {
  local failed=0
  for t in "${targets[@]}"; do
    local inputs=("fuzz/corpus/$t")
    [ -d "fuzz/regressions/$t" ] && inputs+=("fuzz/regressions/$t")
    if "$build/fuzz/${t}_fuzzer" -runs=0 "${inputs[@]}" >"$build/replay_$t.log" 2>&1; then
      echo "replay $t: ok, $(find "${inputs[@]}" -type f | wc -l) inputs"
    else
      echo "replay $t: FAILED"; tail -30 "$build/replay_$t.log"; failed=1
    fi
  done
  return $failed
}

# Each target runs from a copy of its corpus, so that a run adds nothing to the committed one;
# a crash leaves its input in build-fuzz/artifacts/<target>/.
fuzz_run() {
  local seconds=$1 jobs=${2:-$(nproc)} failed=0
  # A run of the test suite starts from a fixed seed: a slower machine then tries a prefix of the
  # inputs a faster one tried, so a run that passed here passes there. A campaign explores anew.
  local keep_going=(-seed=1)
  [ "${CAMPAIGN:-0}" = 1 ] && keep_going=(-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  local pids=() names=()
  for t in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
    local work=$build/run/$t
    rm -rf "$work" "$build/artifacts/$t"; mkdir -p "$work/corpus" "$build/artifacts/$t"
    cp "fuzz/corpus/$t/"* "$work/corpus/"
    "$build/fuzz/${t}_fuzzer" -max_total_time="$seconds" -max_len=$max_len -timeout=10 -rss_limit_mb=2048 \
      -dict=fuzz/sonitag.dict -artifact_prefix="$build/artifacts/$t/" -print_final_stats=1 "${keep_going[@]}" \
      "$work/corpus" >"$build/run_$t.log" 2>&1 &
    pids+=($!); names+=("$t")
  done
  for i in "${!pids[@]}"; do
    local t=${names[$i]}
    if wait "${pids[$i]}" && [ -z "$(ls "$build/artifacts/$t")" ]; then
      echo "fuzz $t: ${seconds}s, $(grep -o 'stat::number_of_executed_units: [0-9]*' "$build/run_$t.log" | grep -o '[0-9]*$') runs, no failure"
    else
      echo "fuzz $t: FAILED"; grep -A30 -m1 -E 'ERROR|runtime error|property broken' "$build/run_$t.log" | head -40; failed=1
    fi
  done
  return $failed
}

case "${1:-}" in
  build) fuzz_build ;;
  seed) fuzz_seed ;;
  replay) fuzz_replay ;;
  run) fuzz_run "${2:?seconds}" "${3:-}" ;;
  campaign) CAMPAIGN=1 fuzz_run "${2:?seconds}" "${3:-}" ;;
  *) sed -n '2,7p' "$0"; exit 2 ;;
esac
