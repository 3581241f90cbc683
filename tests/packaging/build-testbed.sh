#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the virtual machine in which the source package's autopkgtest runs
# (run-autopkgtest.sh): a Debian 12 root made by mmdebstrap with systemd as
# init and Debian's kernel, prepared by autopkgtest's own setup-testbed
# script (the root shell on the second serial port that autopkgtest-virt-qemu
# drives, its apt and dpkg settings), packed into an ext4 disk without loop
# mounts and converted to qcow2. The kernel and its initramfs are taken out
# beside the disk: the machine boots them directly (no boot loader).
#
#   build-testbed.sh
#
# Prints the folder that holds disk.qcow2, vmlinuz and initrd.img. It is
# kept in the tiers' cache (scripts/lib/cache.sh), named by the content of
# its inputs (this script, setup-testbed, the package list and the archive's
# candidate versions of those packages), and built again only when one of
# them changes.
#
# Everything the tests need is in the disk already: the package's own
# dependencies, the tests' (the system tests are built from the sources in
# the machine) and what autopkgtest needs there. Its apt has no archive, so
# that a run fetches nothing from the machine; the package under test comes
# from autopkgtest's own local repository.
set -euo pipefail
[ $# -eq 0 ] || { echo "usage: $0" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export LC_ALL=C.UTF-8
log() { echo "build-testbed: $*" >&2; }
# shellcheck source=scripts/lib/install-missing.sh
. "$here/../../scripts/lib/install-missing.sh"
# shellcheck source=scripts/lib/cache.sh
. "$here/../../scripts/lib/cache.sh"
install_missing autopkgtest mmdebstrap e2fsprogs qemu-utils

setup_testbed=/usr/share/autopkgtest/setup-commands/setup-testbed
suite=bookworm
mapfile -t mirrors < <(machine_apt_sources)
[ ${#mirrors[@]} -gt 0 ] || { log "no apt sources on this machine (/etc/apt/sources.list*)"; exit 1; }
# A machine that boots: systemd, udev, kmod and Debian's kernel (its
# initramfs finds the virtio disk; autopkgtest's shared folder is 9p over
# virtio, whose modules come with it). What setup-testbed would otherwise
# fetch: eatmydata, dbus, libpam-systemd, dpkg-dev, python3. apt-utils:
# autopkgtest's local repository. Then the package's dependencies and the
# tests' (debian/tests/control).
packages=(systemd-sysv udev kmod linux-image-amd64 eatmydata dbus libpam-systemd dpkg-dev python3 apt-utils
          procps net-tools man-db systemd bubblewrap cmake g++ libgtest-dev time util-linux)

candidates() {
  apt-cache policy "$@" 2>/dev/null | awk '/^[^ ]/ {pkg = $1} /Candidate:/ {print pkg $2}' | tr '\n' ' '
}
versions=$(candidates "${packages[@]}")
if [[ "$versions" == *"(none)"* ]] || [ "$(wc -w <<< "$versions")" -ne ${#packages[@]} ]; then
  apt_update_once
  versions=$(candidates "${packages[@]}")
fi
cache=$(tier_cache autopkgtest)
key=$({ echo "$suite ${packages[*]}"; echo "$versions"; sha256sum < "$0"; sha256sum < "$setup_testbed"; } |
  sha256sum | cut -c1-16)
testbed=$cache/qemu-$key
if [ -s "$testbed/disk.qcow2" ]; then
  echo "$testbed"
  exit 0
fi

started=$(date +%s)
log "building the testbed ($suite: ${packages[*]})"
rm -rf "$cache"/qemu-*
work=$cache/qemu-$key.$$.tmp
trap 'rm -rf "$work"' EXIT
mkdir -p "$work"
root=$work/root
# setup-testbed as an image builder runs it: into the root, with the sources
# mmdebstrap wrote, no upgrade (the root is new). Then the archive is taken
# out of the machine's apt, the kernel and its initramfs out of the root.
# shellcheck disable=SC2016 # the hooks' own shell expands $1
unshare -m --propagation private \
  mmdebstrap --mode=root --variant=apt --include="$(IFS=,; echo "${packages[*]}")" \
    --customize-hook="env AUTOPKGTEST_KEEP_APT_SOURCES=1 AUTOPKGTEST_SETUP_VM_UPGRADE=false $setup_testbed \"\$1\"" \
    --customize-hook='rm -f "$1"/etc/apt/sources.list "$1"/etc/apt/sources.list.d/*' \
    --customize-hook='echo testbed > "$1/etc/hostname"' \
    --customize-hook="cp \"\$1\"/boot/vmlinuz-* '$work/vmlinuz'" \
    --customize-hook="cp \"\$1\"/boot/initrd.img-* '$work/initrd.img'" \
    "$suite" "$root" "${mirrors[@]}" >&2
# Room beside the root for the system tests' build and the test runs.
size_mb=$(($(du -sm "$root" | cut -f1) + 1536))
mke2fs -q -t ext4 -L root -d "$root" "$work/disk.img" "${size_mb}M"
rm -rf "$root"
qemu-img convert -O qcow2 "$work/disk.img" "$work/disk.qcow2"
rm -f "$work/disk.img"
mv "$work" "$testbed"
trap - EXIT
log "built in $(($(date +%s) - started))s: $testbed"
echo "$testbed"
