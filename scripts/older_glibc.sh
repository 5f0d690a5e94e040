# shellcheck shell=bash
# Sourced by the scripts that build against, or run in, the oldest system the Linux prebuilds are
# made for: Debian 11 "bullseye", glibc 2.31, the oldest release the Debian mirror still serves.
#   older_glibc_root ARCH   sets older_root to that release's root for amd64 or arm64: the minimal
#                           system with the C library's and zlib's headers, made once with
#                           debootstrap (as root) and kept outside the checkout, in the cache.
# The packages are unpacked, not configured (an arm64 root cannot run its own scripts here), which
# is all a sysroot, and a node run in the root, need. Its absolute links are made
# relative, so that the linker, looking inside it, finds what they name.
older_glibc_release=bullseye
older_glibc_cache=${XDG_CACHE_HOME:-$HOME/.cache}/sonitag
older_glibc_mirror=${SONITAG_DEBIAN_MIRROR:-http://deb.debian.org/debian}

older_glibc_root() {
  local arch=$1 root tmp deb link
  root=$older_glibc_cache/$older_glibc_release-$arch
  older_root=$root
  [ -f "$root/.complete" ] && return 0
  command -v debootstrap >/dev/null || { echo "debootstrap is missing (apt-get install debootstrap)" >&2; return 1; }
  [ "$(id -u)" = 0 ] || { echo "making the $older_glibc_release root needs root (debootstrap)" >&2; return 1; }
  echo "   making the Debian $older_glibc_release $arch root in $root (once)"
  tmp=$root.tmp
  rm -rf "$tmp" && mkdir -p "$tmp"
  debootstrap --foreign --variant=minbase --arch="$arch" --include=libc6-dev,zlib1g-dev \
    "$older_glibc_release" "$tmp" "$older_glibc_mirror" >"$tmp.log" 2>&1 ||
    { tail -20 "$tmp.log" >&2; echo "debootstrap of $older_glibc_release $arch failed; the log is $tmp.log" >&2; return 1; }
  for deb in "$tmp"/var/cache/apt/archives/*.deb; do dpkg-deb -x "$deb" "$tmp"; done
  rm -f "$tmp"/var/cache/apt/archives/*.deb
  find "$tmp" -xdev -type l -lname '/*' 2>/dev/null | while read -r link; do
    ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$tmp$(readlink "$link")")" "$link"
  done
  touch "$tmp/.complete"
  rm -rf "$root" "$tmp.log"
  mv "$tmp" "$root"
}
