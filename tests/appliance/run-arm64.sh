#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The arm64 tier: cross-builds Tonewell with Debian's aarch64 cross compiler,
# builds and checks its Debian package, and boots the appliance scenarios on
# a four-core arm64 machine (qemu's virt board, Cortex-A53, no KVM).
#
#   tests/appliance/run-arm64.sh
#
# Folders: the build in build-arm64 (TONEWELL_ARM64_BUILD moves it), the
# image and console logs in build/appliance-arm64 (TONEWELL_APPLIANCE_DIR).
# Host packages installed when missing: g++-aarch64-linux-gnu cmake make
# dpkg-dev; build-image.sh adds its own. Nothing of arm64 is installed.
# Ends with "N passed, N failed"; the exit status is 1 on any failure.
set -uo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
REPO=$(cd "$HERE/../.." && pwd)
BUILD=$(realpath -m "${TONEWELL_ARM64_BUILD:-$REPO/build-arm64}")
export LC_ALL=C

# shellcheck source=scripts/lib/checks.sh
. "$REPO/scripts/lib/checks.sh" arm64
# shellcheck source=scripts/lib/install-missing.sh
. "$REPO/scripts/lib/install-missing.sh"
# shellcheck source=scripts/lib/cmake-build.sh
. "$REPO/scripts/lib/cmake-build.sh"
# arm64 packages are only downloaded and unpacked, never installed, but apt
# lists them only once dpkg knows the architecture.
add_foreign_architecture arm64
install_missing g++-aarch64-linux-gnu cmake make dpkg-dev

# --- the program ---------------------------------------------------------------
started=$(date +%s)
build() {
  cmake_build "$BUILD" --toolchain "$REPO/cmake/aarch64-linux-gnu.cmake" \
    -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_CXX_FLAGS=-Werror
}
check_or_stop "cross build with cmake/aarch64-linux-gnu.cmake" build
# e_machine of the ELF header: 183 is AArch64.
check "tonewell is an AArch64 program" \
  test "$(od -An -tu2 -j18 -N2 "$BUILD/tonewell" | tr -d ' ')" = 183
stage() { rm -rf "$BUILD/stage" && DESTDIR="$BUILD/stage" cmake --install "$BUILD" >/dev/null; }
check_or_stop "staged install" stage
echo "built in $(( $(date +%s) - started ))s"

# --- the Debian package ---------------------------------------------------------
"$REPO/tests/packaging/check-package.sh" "$BUILD" > "$BUILD/package-checks.log" 2>&1
sed 's/^/  /' "$BUILD/package-checks.log"
read -r packaged package_failures <<< "$(counts_in "$BUILD/package-checks.log")"
check "package checks of tests/packaging (${packaged:-no} passed, ${package_failures:-no} failed)" \
  test "${package_failures:-}" = 0

rm -rf "$BUILD/package"
(cd "$BUILD" && cpack -G DEB -B "$BUILD/package" >/dev/null 2>&1)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
deb="$BUILD/package/tonewell_${version}_arm64.deb"
check "cpack gives tonewell_${version}_arm64.deb" test -s "$deb"
check "the package's architecture is arm64" test "$(dpkg-deb -f "$deb" Architecture 2>&1)" = arm64

# The libraries' part of Depends is written by hand for cross builds
# (cmake/Packaging.cmake); it must equal what dpkg-shlibdeps derives from the
# arm64 library packages' own shlibs and symbols files.
shlibs_depends() {
  local work="$BUILD/shlibs" p deb dirs=()
  rm -rf "$work"
  mkdir -p "$work/debs" "$work/run/debian" "$work/pkg"
  : > "$work/run/debian/control"
  download_packages "$work/debs" libc6:arm64 libgcc-s1:arm64 libstdc++6:arm64 || return 1
  for p in libc6 libgcc-s1 libstdc++6; do
    for deb in "$work/debs/${p}"_*_arm64.deb; do dpkg-deb -R "$deb" "$work/pkg/$p" || return 1; done
    dirs+=(-S"$work/pkg/$p")
  done
  (cd "$work/run" && DEB_HOST_ARCH=arm64 dpkg-shlibdeps "${dirs[@]}" -O "$BUILD/stage/usr/sbin/tonewell" 2>/dev/null) |
    sed -n 's/^shlibs:Depends=//p'
}
# CPack puts the tools before the libraries, as in a native build.
expected="adduser, procps, net-tools, $(shlibs_depends)"
check "Depends is what dpkg-shlibdeps gives ($expected)" \
  test "$(dpkg-deb -f "$deb" Depends 2>&1)" = "$expected"

# --- the appliance scenarios ----------------------------------------------------
"$HERE/run-scenarios.sh" --arch arm64 "$BUILD/stage/usr/sbin/tonewell" | tee "$BUILD/scenarios.log"
add_counts_from "$BUILD/scenarios.log"
echo "arm64 tier took $(( $(date +%s) - started ))s"
summary
