#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package the short way (configured with no install prefix)
# and checks it: its contents, lintian, the systemd unit, the manual page, and
# install, enable, remove and purge in a throw-away root.
# Usage: tests/packaging/check-package.sh BUILD_DIR [DEB]
# BUILD_DIR is a build folder in which tonewell has been built; its compiler
# setup (a cross toolchain too) is used again. Given DEB (the source
# package's, say), the checks run on that package instead of one built here.
# The package's settings folder is the one its unit may write to first:
# /tonewell/config for the project's own package, /etc/tonewell for the one
# built from debian/.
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
dpkg-deb -x "$deb" "$work/root"
unit=$work/root/usr/lib/systemd/system/tonewell.service
settings=$(sed -n 's/^ReadWritePaths=\([^ ]*\) .*/\1/p' "$unit" | head -n 1)
# The source package's maintainer scripts are debhelper's, its account comes
# from sysusers.
sysusers=no
if dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -q '^./preinst$'; then sysusers=yes; fi

for entry in "-rwxr-xr-x root/root ./usr/sbin/tonewell" \
             "-rw-r--r-- root/root ./usr/lib/systemd/system/tonewell.service" \
             "-rw-r--r-- root/root ./usr/lib/systemd/system/tonewell-player.service" \
             "-rw-r--r-- root/root ./usr/share/man/man8/tonewell.8.gz" \
             "-rw-r--r-- root/root ./usr/share/doc/tonewell/examples/inittab" \
             "-rw-r--r-- root/root ./usr/share/doc/tonewell/examples/tonewell.txt" \
             "drwxr-xr-x root/root .$settings/"; do
  check "package holds ${entry##* }" grep -qxF -- "$entry" "$work/contents"
done
dpkg-deb -f "$deb" Depends | sed 's/, /\n/g' >"$work/depends"
if [ "$sysusers" = yes ]; then
  account_tool='systemd | systemd-standalone-sysusers | systemd-sysusers'
else
  account_tool=adduser
fi
check "package depends on the tools it runs and recommends the player" \
  sh -c "grep -qxF '$account_tool' '$work/depends' && grep -qx procps '$work/depends' &&
         grep -qx net-tools '$work/depends' && dpkg-deb -f '$deb' Recommends | grep -qx squeezelite"
check "lintian reports no error or warning" \
  sh -c "lintian --allow-root --fail-on error,warning '$deb'"

check "the unit may write its settings folder, $settings" \
  sh -c "case '$settings' in /tonewell/config|/etc/tonewell) ;; *) exit 1 ;; esac"
check "the manual page names the settings folder $settings" \
  sh -c "zcat '$work/root/usr/share/man/man8/tonewell.8.gz' | grep -qF '$settings/network.conf'"
check "the units start the packaged program, the player's unit as the supervised player" \
  sh -c "grep -qx 'ExecStart=/usr/sbin/tonewell --supervised' '$work/root/usr/lib/systemd/system/tonewell.service' &&
         grep -qx 'ExecStart=/usr/sbin/tonewell --player' '$work/root/usr/lib/systemd/system/tonewell-player.service'"
check "the unit waits for no deprecated unit" \
  sh -c "! grep -q 'udev-settle' '$work/root/usr/lib/systemd/system/tonewell.service'"
# An image builder's install with a prefix of its own names the program there.
[ -z "$short" ] ||
  check "an install with --prefix names the program under that prefix" \
    sh -c "DESTDIR='$work/opt' cmake --install '$short' --prefix /opt/tonewell >/dev/null &&
           grep -qx 'ExecStart=/opt/tonewell/sbin/tonewell --supervised' '$work/opt/opt/tonewell/lib/systemd/system/tonewell.service' &&
           grep -qx 'ExecStart=/opt/tonewell/sbin/tonewell --player' '$work/opt/opt/tonewell/lib/systemd/system/tonewell-player.service' &&
           grep -qx 'tty1::wait:/opt/tonewell/sbin/tonewell --supervised' '$work/opt/opt/tonewell/share/doc/tonewell/examples/inittab'"
check "manual page renders without warnings" \
  sh -c "zcat '$work/root/usr/share/man/man8/tonewell.8.gz' | groff -ww -man -Tutf8 -z 2>&1 | tee /dev/stderr | [ \$(wc -c) -eq 0 ]"
# systemd-analyze wants the unit's program and manual page where the unit
# names them: a sandbox shows them there without touching the host.
check "systemd-analyze verify accepts the unit" \
  bwrap --ro-bind / / --dev /dev --proc /proc --tmpfs /tmp --tmpfs /var/tmp --tmpfs /run \
    --tmpfs /usr/sbin --ro-bind "$work/root/usr/sbin/tonewell" /usr/sbin/tonewell \
    --tmpfs /usr/share/man/man8 \
    --ro-bind "$work/root/usr/share/man/man8/tonewell.8.gz" /usr/share/man/man8/tonewell.8.gz \
    --ro-bind "$work/root/usr/lib/systemd/system" /run/unit \
    -- systemd-analyze verify /run/unit/tonewell.service /run/unit/tonewell-player.service
# The unit's exposure as systemd rates it, from 0 (confined) to 10 (open):
# the open unit rated 9.6, its sandboxing brings it to 3.3. A figure above
# the limit means a setting was lost or weakened.
exposure_limit=3.5
for unit in tonewell.service tonewell-player.service; do
  exposure=$(systemd-analyze security --offline=yes "$work/root/usr/lib/systemd/system/$unit" 2>&1 |
    sed -n "s/.*Overall exposure level for $unit: \([0-9.]*\).*/\1/p")
  check "systemd-analyze security rates $unit ${exposure:-(no figure)}, at most $exposure_limit" \
    awk -v figure="${exposure:-99}" -v limit="$exposure_limit" 'BEGIN { exit !(figure <= limit) }'
done
check "the inittab example runs tonewell on tty1 and waits for it, then the supervised player" \
  sh -c "grep -qx 'tty1::wait:/usr/sbin/tonewell --supervised' '$work/root/usr/share/doc/tonewell/examples/inittab' &&
         grep -qx '::respawn:/usr/sbin/tonewell --player' '$work/root/usr/share/doc/tonewell/examples/inittab'"

# The package's life in a throw-away root: dpkg runs the maintainer scripts
# outside it with DPKG_ROOT set, which deb-systemd-helper honours; systemctl
# --root enables as an owner would. The root starts with the folders a Debian
# system has, and purge must leave it exactly so.
root=$work/throwaway
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/systemd" \
         "$root/etc/systemd/system"
touch "$root/var/lib/dpkg/status"
# Its account files, as base-passwd leaves them: the source package makes the
# player's account there (and a system account stays after purge).
printf 'root:x:0:0:root:/root:/bin/bash\n' >"$root/etc/passwd"
printf 'root:x:0:\naudio:x:29:\n' >"$root/etc/group"
tree() {
  find "$root" \( -path "$root/var/lib/dpkg" -o -path "$root/etc/passwd*" -o -path "$root/etc/group*" \
    -o -path "$root/etc/shadow*" -o -path "$root/etc/gshadow*" -o -path "$root/etc/.pwd.lock" \) \
    -prune -o -printf '%y %m %p -> %l\n' | sort
}
tree >"$work/before"
pkg() { dpkg --root="$root" --force-script-chrootless --force-depends --force-architecture \
          --log=/dev/null "$@"; }
wants=$root/etc/systemd/system/multi-user.target.wants/tonewell.service
enable() { systemctl --root="$root" enable tonewell.service && test -L "$wants"; }
remove() {
  pkg -r tonewell >/dev/null && test ! -e "$root/usr/sbin/tonewell" &&
    test "$(readlink "$root/etc/systemd/system/tonewell.service")" = /dev/null &&
    test "$(readlink "$root/etc/systemd/system/tonewell-player.service")" = /dev/null
}
host_accounts=$(cat /etc/passwd /etc/group | sha256sum)
check "installing runs its scripts without fault" pkg -i "$deb"
# The player's account is made on the machine itself, never in this one's files.
check "installing into another root leaves this machine's accounts alone" \
  test "$(cat /etc/passwd /etc/group | sha256sum)" = "$host_accounts"
if [ "$sysusers" = yes ]; then
  check "installing into another root makes the player's account there, its own group and audio" \
    sh -c "grep -qE '^squeezelite:x:[0-9]+:[0-9]+:.*:/nonexistent:/usr/sbin/nologin\$' '$root/etc/passwd' &&
           gid=\$(sed -n 's/^squeezelite:x:[0-9]*:\([0-9]*\):.*/\1/p' '$root/etc/passwd') &&
           grep -qx \"squeezelite:x:\$gid:\" '$root/etc/group' && grep -qx 'audio:x:29:squeezelite' '$root/etc/group'"
fi
check "installing enables nothing" test ! -e "$wants"
check "the owner can enable the unit" enable
printf 'IP=DHCP\n' >"$root$settings/network.conf"  # as a first start leaves it
printf 'Priority=45\n' >"$root$settings/tone.conf"
printf 'Start=later start, from the stored settings\n' >"$root$settings/last-start"
# A start killed while it stored a settings file leaves its new copy beside it.
printf 'Priority=4' >"$root$settings/.tone.conf.Xq3v9a"
printf 'Start=' >"$root$settings/.last-start.Ab3dE9"
check "removing takes the program away and masks both units" remove
check "purging runs its scripts without fault" pkg -P tonewell
tree >"$work/after"
check "nothing of the package is left after purge, a killed start's copy neither" \
  diff "$work/before" "$work/after"

# The owner's own file in the settings folder stays, and so does the folder;
# the purge says why in one line.
pkg -i "$deb" >/dev/null
printf 'IP=DHCP\n' >"$root$settings/network.conf"
printf 'Priority=4' >"$root$settings/.network.conf.b7Ty2Q"
printf 'mine\n' >"$root$settings/notes.txt"
pkg -r tonewell >/dev/null
pkg -P tonewell 2>"$work/purge.err" >/dev/null
check "purging keeps the owner's file and the folder, and removes Tonewell's own" \
  test "$(ls -A "$root$settings")" = notes.txt
check "purging says in one line why the folder stays" \
  test "$(grep '^tonewell:' "$work/purge.err")" = "tonewell: $root$settings kept: it holds files that are not Tonewell's"

# The account step of the installation, on a machine of its own: account
# files, an adduser and a systemd-sysusers that only record (sysusers adds
# the account its file names when it is missing, as the real one does) and a
# deb-systemd-helper that finds nothing installed, in a sandbox. An existing
# account is never changed; one that is not a system account in group audio
# gets one warning line.
if [ "$sysusers" = yes ]; then
  dpkg-deb -e "$deb" "$work/control"
  script=$work/control/postinst
else
  script=$source/packaging/postinst
fi
postinst() { # PASSWD GROUP: runs postinst configure, prints what it said and did
  local case=$work/postinst
  rm -rf "$case" && mkdir -p "$case/bin"
  printf '%b' "$1" >"$case/passwd" && printf '%b' "$2" >"$case/group"
  printf '#!/bin/sh\necho "adduser $*" >>/tmp/case/calls\n' >"$case/bin/adduser"
  cat >"$case/bin/systemd-sysusers" <<'STUB'
#!/bin/sh
echo "systemd-sysusers $*" >>/tmp/case/calls
case " $* " in
  *" tonewell.conf "*) grep -q '^squeezelite:' /etc/passwd ||
    echo 'squeezelite:x:998:998::/nonexistent:/usr/sbin/nologin' >>/etc/passwd ;;
esac
STUB
  printf '#!/bin/sh\nexit 1\n' >"$case/bin/deb-systemd-helper"
  chmod 755 "$case/bin/adduser" "$case/bin/systemd-sysusers" "$case/bin/deb-systemd-helper"
  # In the case folder: the sandbox's /tmp hides a script under the machine's.
  cp "$script" "$case/postinst"
  bwrap --ro-bind / / --dev /dev --proc /proc --tmpfs /run --tmpfs /tmp --bind "$case" /tmp/case \
    --bind "$case/passwd" /etc/passwd --ro-bind "$case/group" /etc/group \
    --setenv PATH "/tmp/case/bin:$PATH" --unsetenv DPKG_ROOT \
    -- sh /tmp/case/postinst configure 2>&1
  cat "$case/calls" 2>/dev/null || true
}
warning="tonewell: warning: the existing account squeezelite is not a system account in group audio; left as it is (see tonewell(8))"
users='root:x:0:0::/root:/bin/sh\n'
groups='root:x:0:\nusers:x:100:\n'
if [ "$sysusers" = yes ]; then
  made='systemd-sysusers tonewell.conf'
  new="$made\\nsystemd-sysusers --inline m squeezelite audio"
else
  made=
  new='adduser --system --quiet --no-create-home --home /nonexistent --shell /usr/sbin/nologin --ingroup audio squeezelite'
fi
while IFS='|' read -r what passwd group expected; do
  check "installing with $what" \
    test "$(postinst "$users$passwd" "$groups$group")" = "$(printf '%b' "$expected")"
done <<CASES
no account: it is made||audio:x:29:\n|$new
a system account in audio: silence|squeezelite:x:107:29::/nonexistent:/usr/sbin/nologin\n|audio:x:29:\n|$made
a system account with audio as a further group: silence|squeezelite:x:107:100::/nonexistent:/usr/sbin/nologin\n|audio:x:29:squeezelite\n|$made
a login account in audio and sudo: a warning|squeezelite:x:1000:29::/home/squeezelite:/bin/bash\n|audio:x:29:\nsudo:x:27:squeezelite\n|$warning${made:+\\n$made}
a system account outside audio: a warning|squeezelite:x:107:100::/nonexistent:/usr/sbin/nologin\n|audio:x:29:\n|$warning${made:+\\n$made}
root's ids: a warning|squeezelite:x:0:0::/root:/bin/sh\n|audio:x:29:\n|$warning${made:+\\n$made}
CASES

summary
