#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the source package's autopkgtest (debian/tests) on a built package, in
# a throw-away Debian 12 root: the sources and the package are copied in, the
# package is installed there, and the tests run as root there with
# autopkgtest's chroot runner. The root has a process namespace of its own,
# with its own /proc; /dev and /sys are the machine's, bound in. No test
# starts the program outside the system tests' bubblewrap sandbox.
#
#   tests/packaging/run-autopkgtest.sh DSC DEB
#
# DSC and DEB are the source package and the binary package that
# dpkg-buildpackage made from this tree's debian/. The root without the
# package is made once by mmdebstrap and kept as a tar file in the tiers'
# cache (scripts/lib/cache.sh), named by its suite and package list;
# autopkgtest's logs and the unpacked root go to build/autopkgtest
# (TONEWELL_AUTOPKGTEST_DIR moves them). The exit status is autopkgtest's (0: all passed,
# 2: some test skipped, 4: a test failed).
set -euo pipefail

[ $# -eq 2 ] || { echo "usage: $0 DSC DEB" >&2; exit 2; }
dsc=$(realpath "$1")
deb=$(realpath "$2")
source=$(realpath "$(dirname "$0")/../..")
dir=$(realpath -m "${TONEWELL_AUTOPKGTEST_DIR:-$source/build/autopkgtest}")
export LC_ALL=C.UTF-8
# shellcheck source=scripts/lib/install-missing.sh
. "$source/scripts/lib/install-missing.sh"
# shellcheck source=scripts/lib/cache.sh
. "$source/scripts/lib/cache.sh"
install_missing autopkgtest mmdebstrap util-linux

suite=bookworm
# The archive this machine's apt uses (a Debian 12 machine's sources name
# bookworm, its updates and its security archive).
mapfile -t mirrors < <(machine_apt_sources)
[ ${#mirrors[@]} -gt 0 ] || { echo "no apt sources on this machine (/etc/apt/sources.list*)" >&2; exit 1; }
# What the tests and the package need, put into the root once, so that a run
# downloads nothing: the package's dependencies, the tests' (the system
# tests are built from the sources) and dpkg-dev, which unpacks the sources.
packages=(procps net-tools man-db systemd bubblewrap cmake g++ libgtest-dev time util-linux dpkg-dev)

cache=$(tier_cache autopkgtest)
mkdir -p "$dir"
key=$(echo "$suite ${packages[*]}" | sha256sum | cut -c1-16)
base=$cache/base-$key.tar
if [ ! -s "$base" ]; then
  rm -f "$cache"/base-*.tar
  started=$(date +%s)
  unshare -m --propagation private \
    mmdebstrap --mode=root --variant=apt --format=tar --include="$(IFS=,; echo "${packages[*]}")" \
      "$suite" "$base.tmp" "${mirrors[@]}"
  mv "$base.tmp" "$base"
  echo "root built in $(( $(date +%s) - started ))s"
fi

root=$dir/root
rm -rf "$root" "$dir/out"
mkdir -p "$root"
tar -xf "$base" -C "$root"
cp /etc/resolv.conf "$root/etc/resolv.conf"

# autopkgtest serves the package to the root's apt with apt-ftparchive.
setup='apt-get update -qq && apt-get install -y -qq --no-install-recommends apt-utils'
started=$(date +%s)
status=0
# The mounts live in the mount namespace made here and end with it.
# shellcheck disable=SC2016 # the inner shell expands its own arguments
unshare --mount --pid --fork --propagation private bash -c '
  set -e
  root=$1; shift
  # bubblewrap needs the root to be a mount point of its own.
  mount --bind "$root" "$root"
  mount -t proc proc "$root/proc"
  mount --rbind /dev "$root/dev"
  mount --rbind /sys "$root/sys"
  mount -t tmpfs tmpfs "$root/run"
  exec autopkgtest "$@" -- chroot "$root"' \
  sh "$root" --output-dir "$dir/out" --setup-commands="$setup" "$dsc" "$deb" || status=$?
echo "autopkgtest took $(( $(date +%s) - started ))s, exit status $status"
rm -rf "$root"
exit "$status"
