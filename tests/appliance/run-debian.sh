#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The systemd tier: Tonewell's Debian package on a Debian 12 machine booted
# with systemd under qemu (x86, no KVM), the way the README's "For appliance
# builders" tells it. On x86 the package is the one built from debian/
# (dpkg-buildpackage without its tests, settings in /etc/tonewell), as
# Debian would ship it; on arm64 the build's program packed with cpack
# (settings in /tonewell/config), as the Raspberry Pi images have it. Builds the
# machine (build-debian.sh: cached root, the package installed with apt,
# the unit enabled, Debian's player service masked) and boots it through
# debian.py's five boots, two first starts on fresh copies of its disk
# beside them, and the network managers' boots (debian_net.py).
#
#   tests/appliance/run-debian.sh [--arch arm64] BUILD_DIR
#
# BUILD_DIR is an x86 build folder in which tonewell has been built (the
# package is made from it). Image and logs go to
# build/debian (TONEWELL_DEBIAN_DIR moves them). With --arch arm64 it is
# the cross build's folder (run-arm64.sh's), the machine the Raspberry Pi
# owner's (qemu's virt board, NetworkManager) and the folder
# build/debian-arm64. Ends with "N passed,
# N failed"; the exit status is 1 on any failure.
set -uo pipefail

ARCH=amd64
if [ "${1:-}" = --arch ]; then ARCH=${2:-}; shift 2; fi
[ $# -eq 1 ] || { echo "usage: $0 [--arch arm64] BUILD_DIR" >&2; exit 2; }
suffix=""
[ "$ARCH" = amd64 ] || suffix=-$ARCH
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
REPO=$(cd "$HERE/../.." && pwd)
BUILD=$(realpath "$1")
DIR=$(realpath -m "${TONEWELL_DEBIAN_DIR:-$REPO/build/debian$suffix}")
export LC_ALL=C
# shellcheck source=scripts/lib/checks.sh
. "$REPO/scripts/lib/checks.sh" "systemd$suffix"
# shellcheck source=scripts/lib/install-missing.sh
. "$REPO/scripts/lib/install-missing.sh"
# dosfstools and mtools write and read the FAT boot partition of a first start.
install_missing dpkg-dev e2fsprogs python3 dosfstools mtools flac
[ "$ARCH" = amd64 ] && install_missing debhelper git

started=$(date +%s)
mkdir -p "$DIR"
rm -rf "$DIR/package"
if [ "$ARCH" = amd64 ]; then
  # The files git knows, as they are now, in a clean copy.
  mkdir -p "$DIR/package/tonewell"
  git -C "$REPO" ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ ! -e "$REPO/$file" ] || printf '%s\0' "$file"; done |
    tar -C "$REPO" --null -T - -cf - | tar -C "$DIR/package/tonewell" -xf -
  (cd "$DIR/package/tonewell" &&
    DEB_BUILD_OPTIONS="nocheck parallel=$(( $(nproc) < 4 ? $(nproc) : 4 ))" DEB_BUILD_PROFILES=nocheck \
      dpkg-buildpackage -b -us -uc >"$DIR/package/build.log" 2>&1)
  deb=$(find "$DIR/package" -maxdepth 1 -name "tonewell_*_$ARCH.deb" | head -n 1)
  check_or_stop "dpkg-buildpackage gives the $ARCH package" test -s "$deb"
  export TONEWELL_TIER_SETTINGS=/etc/tonewell
else
  (cd "$BUILD" && cpack -G DEB -B "$DIR/package" >/dev/null 2>&1)
  deb=$(find "$DIR/package" -maxdepth 1 -name "tonewell_*_$ARCH.deb" | head -n 1)
  check_or_stop "cpack gives the $ARCH package" test -s "$deb"
fi

if ! "$HERE/build-debian.sh" --arch "$ARCH" "$DIR/image" "$deb" > "$DIR/build.log" 2>&1; then
  fail "build-debian.sh failed" "$(tail -n 20 "$DIR/build.log")"
  summary
  exit 1
fi
grep '^build-debian:' "$DIR/build.log"
echo "machine ready in $(( $(date +%s) - started ))s"

rm -rf "$DIR/boots"
# The package the README's walkthrough installs on the arm64 machine.
export TONEWELL_TIER_DEB=$deb
python3 "$HERE/debian.py" "$DIR/image" "$DIR/boots" | tee "$DIR/boots.log"
add_counts_from "$DIR/boots.log"
# The disks are copies of the image's, one for each lane; the boots' logs stay.
rm -f "$DIR/boots/disk.img" "$DIR"/boots/*/disk.img
echo "systemd tier${suffix:+ ($ARCH)} took $(( $(date +%s) - started ))s"
summary
