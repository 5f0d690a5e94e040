#!/usr/bin/env bash
# Builds the add-ons the package ships, prebuilds/<platform>/sonitag.node, on Linux x64 with
# Debian's compilers: linux-x64 with g++, linux-arm64 with g++-aarch64-linux-gnu and
# zlib1g-dev:arm64, win32-x64 with g++-mingw-w64-x86-64 and libz-mingw-w64-dev. Each is built
# against Node-API 8, with zlib and the C++ standard library linked in, unused sections dropped
# and symbols stripped. On Linux the unwinder stays in the system's libgcc_s.so.1 (which node
# itself needs): the static one would ask for glibc 2.35. Debian 12's toolchain links against
# glibc 2.36; the Linux prebuilds may need 2.34 at most (glibc_needed), and each build is checked
# for that, for the libraries it needs and for the one symbol it exports.
# With no arguments it builds all three; `scripts/prebuild.sh linux-arm64` builds one. The
# builds are kept in build-prebuild/<platform>, so a second run only builds what changed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
glibc_needed=2.34
platforms=("$@")
[ ${#platforms[@]} -gt 0 ] || platforms=(linux-x64 linux-arm64 win32-x64)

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
    [[ $library =~ ^(libc\.so\.6|libm\.so\.6|libgcc_s\.so\.1|ld-linux-[a-z0-9-]+\.so\.[12])$ ]] ||
      { echo "prebuild: $platform needs $library, which not every system has" >&2; return 1; }
  done
  local above
  above=$($objdump -T "$file" | sed -nE 's/.*\(GLIBC_([0-9.]+)\)\s+(\S+)$/\1 \2/p' | while read -r version symbol; do
    [ "$(printf '%s\n' "$glibc_needed" "$version" | sort -V | tail -1)" = "$glibc_needed" ] || echo "   $symbol: glibc $version"
  done)
  [ -z "$above" ] || { printf 'prebuild: %s needs more than glibc %s:\n%s\n' "$platform" "$glibc_needed" "$above" >&2; return 1; }
  [ "$exports" = 'napi_register_module_v1 ' ] || { echo "prebuild: $platform exports $exports" >&2; return 1; }
  ! readelf -S "$file" | grep -q '\.symtab' || { echo "prebuild: $platform is not stripped" >&2; return 1; }
}

for platform in "${platforms[@]}"; do
  case $platform in
    linux-x64)
      arch=x64
      options=(--CDZLIB_USE_STATIC_LIBS=ON)
      link='-static-libstdc++ -Wl,--gc-sections -s' ;;
    linux-arm64)
      arch=arm64
      options=(--CDCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-aarch64-linux-gnu.cmake")
      link='-static-libstdc++ -Wl,--gc-sections -s' ;;
    win32-x64)
      arch=x64
      options=(--CDCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-w64-x86_64.cmake")
      link='-static -Wl,--gc-sections -s' ;;
    *) echo "prebuild: no such platform: $platform (linux-x64, linux-arm64, win32-x64)" >&2; exit 2 ;;
  esac
  out=build-prebuild/$platform
  echo "== prebuild $platform"
  mkdir -p "$out"
  { npx cmake-js configure --out "$out" --arch "$arch" "${options[@]}" --CDCMAKE_SHARED_LINKER_FLAGS="$link" &&
    npx cmake-js build --out "$out" --arch "$arch" --parallel "$jobs"; } >"$out/build.log" 2>&1 ||
    { tail -40 "$out/build.log"; echo "prebuild: $platform failed, the whole log is $out/build.log" >&2; exit 1; }
  mkdir -p "prebuilds/$platform"
  cp "$out/Release/sonitag.node" "prebuilds/$platform/sonitag.node"
  check "$platform" "prebuilds/$platform/sonitag.node" || { rm -f "prebuilds/$platform/sonitag.node"; exit 1; }
done
