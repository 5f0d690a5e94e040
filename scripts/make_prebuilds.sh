#!/usr/bin/env bash
# Builds the add-ons the package ships, prebuilds/<platform>/sonitag.node, on Linux x64 with
# Debian's compilers: linux-x64 with g++, linux-arm64 with g++-aarch64-linux-gnu, win32-x64 with
# g++-mingw-w64-x86-64 and libz-mingw-w64-dev. Each is built against Node-API 8, with zlib and
# the C++ standard library linked in, unused sections dropped and symbols stripped. The Linux ones
# are built against the C library and zlib of Debian 11 (glibc 2.31, its root made once by
# debootstrap: scripts/older_glibc.sh), so that they ask for glibc 2.28 at most (glibc_needed);
# the unwinder stays in the system's libgcc_s.so.1, which node itself needs.
#   scripts/make_prebuilds.sh [PLATFORM...]   builds all three, or the ones named
#   scripts/make_prebuilds.sh --check         builds nothing: checks that all three are there and
#                                             each asks no more of the machine that loads it than
#                                             it should (npm pack and npm publish run this)
# The builds are kept in build-prebuild/<platform>, so a second run only builds what changed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
glibc_needed=2.28
all_platforms=(linux-x64 linux-arm64 win32-x64)

# What a prebuild asks of the machine that loads it.
check() {
  local platform=$1 file=$2 machine
  if [[ $platform == win32-* ]]; then
    local dlls exports
    x86_64-w64-mingw32-objdump -f "$file" | grep -q 'file format pei-x86-64' ||
      { echo "prebuild: $file is not an x64 DLL" >&2; return 1; }
    dlls=$(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')
    exports=$(x86_64-w64-mingw32-objdump -p "$file" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^\s*\[ *[0-9]*\] //p' | tr '\n' ' ')
    echo "   needs: $dlls"
    if grep -qE 'libstdc|libgcc|winpthread|zlib' <<<"$dlls"; then
      echo "prebuild: $platform needs a runtime DLL beside it: $dlls" >&2; return 1
    fi
    # Node-API comes through delay-loaded imports, bound to whichever program loads the add-on.
    ! grep -q 'node\.exe' <<<"$dlls" || { echo "prebuild: $platform imports node.exe by name" >&2; return 1; }
    [ "$exports" = 'napi_register_module_v1 ' ] || { echo "prebuild: $platform exports $exports" >&2; return 1; }
    ! x86_64-w64-mingw32-objdump -h "$file" | grep -q '\.debug' || { echo "prebuild: $platform is not stripped" >&2; return 1; }
    return 0
  fi
  local objdump=objdump
  case $platform in linux-x64) machine='X86-64' ;; linux-arm64) machine='AArch64' objdump=aarch64-linux-gnu-objdump ;; esac
  readelf -h "$file" | grep -q "Machine:.*$machine" || { echo "prebuild: $file is not for $machine" >&2; return 1; }
  local needed exports
  needed=$(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ' | sed 's/ $//')
  exports=$($objdump -T "$file" | awk '$2 == "g" && $4 != "*UND*" {print $NF}' | sort -u | tr '\n' ' ')
  echo "   needs: $needed, $($objdump -T "$file" | grep -o 'GLIBC_[0-9.]*' | sort -Vu | tail -1)"
  for library in $needed; do
    [[ $library =~ ^(libc\.so\.6|libm\.so\.6|libpthread\.so\.0|libgcc_s\.so\.1|ld-linux-[a-z0-9-]+\.so\.[12])$ ]] ||
      { echo "prebuild: $platform needs $library, which not every system has" >&2; return 1; }
  done
  local above
  above=$($objdump -T "$file" | sed -nE 's/.*\(GLIBC_([0-9.]+)\)\s+(\S+)$/\1 \2/p' | while read -r version symbol; do
    [ "$(printf '%s\n' "$glibc_needed" "$version" | sort -V | tail -1)" = "$glibc_needed" ] || echo "   $symbol: glibc $version"
  done)
  [ -z "$above" ] || { printf 'prebuild: %s needs more than glibc %s:\n%s\n' "$platform" "$glibc_needed" "$above" >&2; return 1; }
  # A symbol the system must give that no library version names: one that the build's C library
  # has and the older one does not (the loader would refuse it). Node gives Node-API.
  local unversioned
  unversioned=$($objdump -T "$file" | awk '$2 != "w" && $3 == "*UND*" && $5 == "Base" && $6 !~ /^napi_/ {print $6}' | tr '\n' ' ')
  [ -z "$unversioned" ] || { echo "prebuild: $platform takes from the system: $unversioned" >&2; return 1; }
  [ "$exports" = 'napi_register_module_v1 ' ] || { echo "prebuild: $platform exports $exports" >&2; return 1; }
  ! readelf -S "$file" | grep -q '\.symtab' || { echo "prebuild: $platform is not stripped" >&2; return 1; }
}

# Every platform present and passing check, or a message for each that is not.
check_all() {
  local platform failed=0
  for platform in "${all_platforms[@]}"; do
    local file=prebuilds/$platform/sonitag.node
    if [ ! -f "$file" ]; then
      echo "prebuild: $file is missing" >&2; failed=1
    else
      echo "   $platform"
      check "$platform" "$file" || failed=1
    fi
  done
  [ $failed = 0 ] || { echo "prebuild: the package needs all of ${all_platforms[*]}, each passing the checks: run scripts/make_prebuilds.sh" >&2; return 1; }
}

if [ "${1:-}" = --check ]; then check_all; exit; fi
platforms=("$@")
[ ${#platforms[@]} -gt 0 ] || platforms=("${all_platforms[@]}")

source scripts/older_glibc.sh
for platform in "${platforms[@]}"; do
  linux_link='-static-libstdc++ -Wl,--gc-sections -s'
  case $platform in
    linux-x64)
      older_glibc_root amd64
      options=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-x86_64-linux-gnu.cmake" -DSONITAG_SYSROOT="$older_root"
        -DCMAKE_SHARED_LINKER_FLAGS="$linux_link") ;;
    linux-arm64)
      older_glibc_root arm64
      options=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-aarch64-linux-gnu.cmake" -DSONITAG_SYSROOT="$older_root"
        -DCMAKE_SHARED_LINKER_FLAGS="$linux_link") ;;
    win32-x64)
      options=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-w64-x86_64.cmake"
        -DCMAKE_SHARED_LINKER_FLAGS='-static -Wl,--gc-sections -s') ;;
    *) echo "prebuild: no such platform: $platform (${all_platforms[*]})" >&2; exit 2 ;;
  esac
  out=build-prebuild/$platform
  echo "== prebuild $platform"
  # A folder configured with other options (a toolchain is fixed at the first configure) starts afresh.
  [ "$(cat "$out/options.txt" 2>/dev/null)" = "${options[*]}" ] || rm -rf "$out"
  mkdir -p "$out"
  echo "${options[*]}" >"$out/options.txt"
  node scripts/build.js --out "$out" --jobs "$jobs" "${options[@]}" >"$out/build.log" 2>&1 ||
    { tail -40 "$out/build.log"; echo "prebuild: $platform failed, the whole log is $out/build.log" >&2; exit 1; }
  mkdir -p "prebuilds/$platform"
  cp "$out/Release/sonitag.node" "prebuilds/$platform/sonitag.node"
  check "$platform" "prebuilds/$platform/sonitag.node" || { rm -f "prebuilds/$platform/sonitag.node"; exit 1; }
done
