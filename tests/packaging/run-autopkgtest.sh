#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the source package's autopkgtest (debian/tests) on a built package as
# Debian's infrastructure runs it: in a throw-away virtual machine, with
# autopkgtest's qemu backend. The machine is a Debian 12 disk made by
# build-testbed.sh (kept in the tiers' cache); each run boots a copy-on-write
# overlay of it, so nothing of a run is left for the next one. autopkgtest
# copies the sources and the package in, installs the package there and runs
# every test, as root where a test needs it; the machine is emulated (qemu's
# TCG, as the appliance tiers run theirs). No test starts the program
# outside the system tests' bubblewrap sandbox, and none starts it on this
# machine.
#
#   tests/packaging/run-autopkgtest.sh DSC DEB
#
# DSC and DEB are the source package and the binary package that
# dpkg-buildpackage made from this tree's debian/. autopkgtest's logs go to
# build/autopkgtest (TONEWELL_AUTOPKGTEST_DIR moves them). The exit status is
# autopkgtest's: 0 when every test ran and passed; 2 when one was skipped
# (a restriction the testbed cannot meet, which is no pass), 4 when one
# failed.
set -euo pipefail

[ $# -eq 2 ] || { echo "usage: $0 DSC DEB" >&2; exit 2; }
dsc=$(realpath "$1")
deb=$(realpath "$2")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source=$(realpath "$here/../..")
dir=$(realpath -m "${TONEWELL_AUTOPKGTEST_DIR:-$source/build/autopkgtest}")
export LC_ALL=C.UTF-8
# shellcheck source=scripts/lib/install-missing.sh
. "$source/scripts/lib/install-missing.sh"
install_missing autopkgtest qemu-system-x86 qemu-utils

testbed=$("$here/build-testbed.sh")
mkdir -p "$dir"

# qemu as autopkgtest-virt-qemu asks for it, booting the testbed's kernel
# without a boot loader, always emulated: where /dev/kvm exists the backend
# asks for KVM, which a machine may offer and still not run a guest with.
# The first serial port carries the boot and the login prompt the backend
# waits for, the second the root shell it drives.
cat > "$dir/qemu" <<QEMU
#!/bin/sh
for word do
  shift
  [ "\$word" = -enable-kvm ] || set -- "\$@" "\$word"
done
exec qemu-system-x86_64 "\$@" -accel tcg,thread=multi \\
  -kernel '$testbed/vmlinuz' -initrd '$testbed/initrd.img' -append 'root=/dev/vda rw console=ttyS0'
QEMU
chmod 755 "$dir/qemu"

# Four CPUs whatever the host has, as the appliance has: the system tests
# pin the player to the fourth (on two a start's player fails).
cpus=4
# The backend gives the machine a few seconds for each step of taking it
# over once it has booted; an emulated machine on a busy host can miss one.
# That is a testbed failure (status 16) before any test ran: tried once more
# with a new machine.
started=$(date +%s)
for try in 1 2; do
  status=0
  rm -rf "$dir/out"
  autopkgtest --output-dir "$dir/out" "$dsc" "$deb" -- \
    qemu --qemu-command="$dir/qemu" --boot=none --cpus="$cpus" --ram-size=3072 --timeout-reboot=600 \
      --overlay-dir="$dir" --qemu-options="-cpu qemu64" "$testbed/disk.qcow2" || status=$?
  if [ "$status" -ne 16 ] || [ "$try" -eq 2 ] ||
    grep -qE '^[^ ]+ +(PASS|FAIL|SKIP|FLAKY)' "$dir/out/summary" 2>/dev/null; then
    break
  fi
  echo "the testbed failed before any test ran: once more"
done
echo "autopkgtest took $(($(date +%s) - started))s, exit status $status"
exit "$status"
