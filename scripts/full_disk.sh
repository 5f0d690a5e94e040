#!/usr/bin/env bash
# Runs the full-disk test of fault_tests on a 256 KiB tmpfs: mounted directly when we may, else
# inside a user namespace of our own; skipped with a message (exit 77) where neither works.
set -uo pipefail
tests=${1:?usage: full_disk.sh path/to/fault_tests}
dir=$(mktemp -d)
trap 'rmdir "$dir" 2>/dev/null' EXIT
run='mount -t tmpfs -o size=256k sonitag-full "$0" && SONITAG_FULL_DISK_DIR="$0" "$1" --gtest_filter="FullDisk.*"; s=$?; umount "$0"; exit $s'

if mount -t tmpfs -o size=4k sonitag-probe "$dir" 2>/dev/null; then
  umount "$dir"
  sh -c "$run" "$dir" "$tests"
elif unshare -rm sh -c "mount -t tmpfs -o size=4k sonitag-probe '$dir'" 2>/dev/null; then
  unshare -rm sh -c "$run" "$dir" "$tests"
else
  echo "SKIPPED: no small tmpfs can be mounted here (neither as this user nor in a user namespace)"
  exit 77
fi
