#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package the short way (configured with no install prefix)
# and checks it: its contents, lintian, the systemd unit, the manual page, and
# install, enable, remove and purge in a throw-away root.
# Usage: tests/packaging/check-package.sh BUILD_DIR [DEB]
# BUILD_DIR is a build folder in which tonewell has been built; its compiler
# setup (a cross toolchain too) is used again. Given DEB (the source
# package's, say), the checks run on that package instead of one built here.
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$(dirname "$0")/../..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=scripts/lib/checks.sh
. "$source/scripts/lib/checks.sh" packaging

# The short way: `cmake -S . -B build && cmake --build build && cd build &&
# cpack -G DEB`. Nothing in the program depends on the install prefix, so the
# program already built in BUILD_DIR stands in for compiling it again.
short=
if [ $# -ge 2 ]; then
  deb=$(realpath "$2")
else
  toolchain=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$build/CMakeCache.txt")
  short=$work/short
  cmake -S "$source" -B "$short" -DBUILD_TESTING=OFF ${toolchain:+--toolchain "$toolchain"} >/dev/null
  cmake --build "$short" --target compressed_docs >/dev/null
  cp "$build/tonewell" "$short/tonewell"
  (cd "$short" && cpack -G DEB -B "$work/deb" >/dev/null 2>&1)
  deb=$(ls "$work"/deb/tonewell_*.deb)
fi
dpkg-deb -c "$deb" | awk '{print $1, $2, $NF}' >"$work/contents"

for entry in "-rwxr-xr-x root/root ./usr/sbin/tonewell" \
             "-rw-r--r-- root/root ./usr/lib/systemd/system/tonewell.service" \
             "-rw-r--r-- root/root ./usr/share/man/man8/tonewell.8.gz" \
             "-rw-r--r-- root/root ./usr/share/doc/tonewell/examples/inittab" \
             "-rw-r--r-- root/root ./usr/share/doc/tonewell/examples/tonewell.txt" \
             "drwxr-xr-x root/root ./tonewell/config/"; do
  check "package holds ${entry##* }" grep -qxF -- "$entry" "$work/contents"
done
dpkg-deb -f "$deb" Depends | sed 's/, /\n/g' >"$work/depends"
check "package depends on the tools it runs and recommends the player" \
  sh -c "grep -qx adduser '$work/depends' && grep -qx procps '$work/depends' &&
         grep -qx net-tools '$work/depends' && dpkg-deb -f '$deb' Recommends | grep -qx squeezelite"
check "lintian reports no error or warning" \
  sh -c "lintian --allow-root --fail-on error,warning '$deb'"

dpkg-deb -x "$deb" "$work/root"
check "the unit starts the packaged program" \
  grep -qx 'ExecStart=/usr/sbin/tonewell' "$work/root/usr/lib/systemd/system/tonewell.service"
check "the unit waits for no deprecated unit" \
  sh -c "! grep -q 'udev-settle' '$work/root/usr/lib/systemd/system/tonewell.service'"
# An image builder's install with a prefix of its own names the program there.
[ -z "$short" ] ||
  check "an install with --prefix names the program under that prefix" \
    sh -c "DESTDIR='$work/opt' cmake --install '$short' --prefix /opt/tonewell >/dev/null &&
           grep -qx 'ExecStart=/opt/tonewell/sbin/tonewell' '$work/opt/opt/tonewell/lib/systemd/system/tonewell.service' &&
           grep -qx 'tty1::wait:/opt/tonewell/sbin/tonewell' '$work/opt/opt/tonewell/share/doc/tonewell/examples/inittab'"
check "manual page renders without warnings" \
  sh -c "zcat '$work/root/usr/share/man/man8/tonewell.8.gz' | groff -ww -man -Tutf8 -z 2>&1 | tee /dev/stderr | [ \$(wc -c) -eq 0 ]"
# systemd-analyze wants the unit's program and manual page where the unit
# names them: a sandbox shows them there without touching the host.
check "systemd-analyze verify accepts the unit" \
  bwrap --ro-bind / / --dev /dev --proc /proc --tmpfs /tmp --tmpfs /var/tmp --tmpfs /run \
    --tmpfs /usr/sbin --ro-bind "$work/root/usr/sbin/tonewell" /usr/sbin/tonewell \
    --tmpfs /usr/share/man/man8 \
    --ro-bind "$work/root/usr/share/man/man8/tonewell.8.gz" /usr/share/man/man8/tonewell.8.gz \
    --ro-bind "$work/root/usr/lib/systemd/system/tonewell.service" /run/unit/tonewell.service \
    -- systemd-analyze verify /run/unit/tonewell.service
# The unit's exposure as systemd rates it, from 0 (confined) to 10 (open):
# the open unit rated 9.6, its sandboxing brings it to 3.3. A figure above
# the limit means a setting was lost or weakened.
exposure_limit=3.5
exposure=$(systemd-analyze security --offline=yes "$work/root/usr/lib/systemd/system/tonewell.service" 2>&1 |
  sed -n 's/.*Overall exposure level for tonewell.service: \([0-9.]*\).*/\1/p')
check "systemd-analyze security rates the unit ${exposure:-(no figure)}, at most $exposure_limit" \
  awk -v figure="${exposure:-99}" -v limit="$exposure_limit" 'BEGIN { exit !(figure <= limit) }'
check "the inittab example runs tonewell on tty1 and waits for it" \
  grep -qx 'tty1::wait:/usr/sbin/tonewell' "$work/root/usr/share/doc/tonewell/examples/inittab"

# The package's life in a throw-away root: dpkg runs the maintainer scripts
# outside it with DPKG_ROOT set, which deb-systemd-helper honours; systemctl
# --root enables as an owner would. The root starts with the folders a Debian
# system has, and purge must leave it exactly so.
root=$work/throwaway
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/systemd" \
         "$root/etc/systemd/system"
touch "$root/var/lib/dpkg/status"
tree() { find "$root" -path "$root/var/lib/dpkg" -prune -o -printf '%y %m %p -> %l\n' | sort; }
tree >"$work/before"
pkg() { dpkg --root="$root" --force-script-chrootless --force-depends --force-architecture \
          --log=/dev/null "$@"; }
wants=$root/etc/systemd/system/multi-user.target.wants/tonewell.service
enable() { systemctl --root="$root" enable tonewell.service && test -L "$wants"; }
remove() {
  pkg -r tonewell >/dev/null && test ! -e "$root/usr/sbin/tonewell" &&
    test "$(readlink "$root/etc/systemd/system/tonewell.service")" = /dev/null
}
host_accounts=$(cat /etc/passwd /etc/group | sha256sum)
check "installing runs its scripts without fault" pkg -i "$deb"
# The player's account is made on the machine itself, never in this one's files.
check "installing into another root leaves this machine's accounts alone" \
  test "$(cat /etc/passwd /etc/group | sha256sum)" = "$host_accounts"
check "installing enables nothing" test ! -e "$wants"
check "the owner can enable the unit" enable
printf 'IP=DHCP\n' >"$root/tonewell/config/network.conf"  # as a first start leaves it
printf 'Priority=45\n' >"$root/tonewell/config/tone.conf"
printf 'Start=later start, from the stored settings\n' >"$root/tonewell/config/last-start"
# A start killed while it stored a settings file leaves its new copy beside it.
printf 'Priority=4' >"$root/tonewell/config/.tone.conf.Xq3v9a"
printf 'Start=' >"$root/tonewell/config/.last-start.Ab3dE9"
check "removing takes the program away and masks the unit" remove
check "purging runs its scripts without fault" pkg -P tonewell
tree >"$work/after"
check "nothing of the package is left after purge, a killed start's copy neither" \
  diff "$work/before" "$work/after"

# The owner's own file in the settings folder stays, and so does the folder;
# the purge says why in one line.
pkg -i "$deb" >/dev/null
printf 'IP=DHCP\n' >"$root/tonewell/config/network.conf"
printf 'Priority=4' >"$root/tonewell/config/.network.conf.b7Ty2Q"
printf 'mine\n' >"$root/tonewell/config/notes.txt"
pkg -r tonewell >/dev/null
pkg -P tonewell 2>"$work/purge.err" >/dev/null
check "purging keeps the owner's file and the folder, and removes Tonewell's own" \
  test "$(ls -A "$root/tonewell/config")" = notes.txt
check "purging says in one line why the folder stays" \
  test "$(grep '^tonewell:' "$work/purge.err")" = "tonewell: $root/tonewell/config kept: it holds files that are not Tonewell's"

# The account step of the installation, on a machine of its own: account
# files, an adduser that only records and a deb-systemd-helper that finds
# nothing installed, in a sandbox. An existing account is never changed; one
# that is not a system account in group audio gets one warning line.
postinst() { # PASSWD GROUP: runs postinst configure, prints what it said and did
  local case=$work/postinst
  rm -rf "$case" && mkdir -p "$case/bin"
  printf '%b' "$1" >"$case/passwd" && printf '%b' "$2" >"$case/group"
  printf '#!/bin/sh\necho "adduser $*" >>/tmp/case/calls\n' >"$case/bin/adduser"
  printf '#!/bin/sh\nexit 1\n' >"$case/bin/deb-systemd-helper"
  chmod 755 "$case/bin/adduser" "$case/bin/deb-systemd-helper"
  bwrap --ro-bind / / --dev /dev --proc /proc --tmpfs /run --tmpfs /tmp --bind "$case" /tmp/case \
    --ro-bind "$case/passwd" /etc/passwd --ro-bind "$case/group" /etc/group \
    --setenv PATH "/tmp/case/bin:$PATH" --unsetenv DPKG_ROOT \
    -- sh "$source/packaging/postinst" configure 2>&1
  cat "$case/calls" 2>/dev/null || true
}
warning="tonewell: warning: the existing account squeezelite is not a system account in group audio; left as it is (see tonewell(8))"
users='root:x:0:0::/root:/bin/sh\n'
groups='root:x:0:\nusers:x:100:\n'
while IFS='|' read -r what passwd group expected; do
  check "installing with $what" \
    test "$(postinst "$users$passwd" "$groups$group")" = "$expected"
done <<CASES
no account: adduser makes it||audio:x:29:\n|adduser --system --quiet --no-create-home --home /nonexistent --shell /usr/sbin/nologin --ingroup audio squeezelite
a system account in audio: silence|squeezelite:x:107:29::/nonexistent:/usr/sbin/nologin\n|audio:x:29:\n|
a system account with audio as a further group: silence|squeezelite:x:107:100::/nonexistent:/usr/sbin/nologin\n|audio:x:29:squeezelite\n|
a login account in audio and sudo: a warning|squeezelite:x:1000:29::/home/squeezelite:/bin/bash\n|audio:x:29:\nsudo:x:27:squeezelite\n|$warning
a system account outside audio: a warning|squeezelite:x:107:100::/nonexistent:/usr/sbin/nologin\n|audio:x:29:\n|$warning
root's ids: a warning|squeezelite:x:0:0::/root:/bin/sh\n|audio:x:29:\n|$warning
CASES

summary
