#!/usr/bin/env bash
# Builds the Debian package from a configured build folder and checks it: its
# contents, lintian, the systemd unit and the manual page.
# Usage: tests/packaging/check-package.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$(dirname "$0")/../..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0
check() {  # description, command...
  local what=$1; shift
  if "$@" >"$work/out" 2>&1; then
    passed=$((passed + 1)); echo "ok    $what"
  else
    failed=$((failed + 1)); echo "FAIL  $what"; sed 's/^/      /' "$work/out"
  fi
}

(cd "$build" && cpack -G DEB -B "$work/deb" >/dev/null)
deb=$(ls "$work"/deb/tonewell_*.deb)
dpkg-deb -c "$deb" | awk '{print $1, $2, $NF}' >"$work/contents"

for entry in "-rwxr-xr-x root/root ./usr/sbin/tonewell" \
             "-rw-r--r-- root/root ./usr/lib/systemd/system/tonewell.service" \
             "-rw-r--r-- root/root ./usr/share/man/man8/tonewell.8.gz" \
             "-rw-r--r-- root/root ./usr/share/doc/tonewell/examples/inittab" \
             "drwxr-xr-x root/root ./tonewell/config/"; do
  check "package holds ${entry##* }" grep -qxF -- "$entry" "$work/contents"
done
check "package depends on the tools it runs and recommends the player" \
  sh -c "dpkg-deb -f '$deb' Depends | grep -q 'procps, net-tools' && dpkg-deb -f '$deb' Recommends | grep -qx squeezelite"
check "lintian reports no error or warning" \
  sh -c "lintian --allow-root --fail-on error,warning '$deb'"

dpkg-deb -x "$deb" "$work/root"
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
check "the inittab example runs tonewell on tty1 and waits for it" \
  grep -qx 'tty1::wait:/usr/sbin/tonewell' "$work/root/usr/share/doc/tonewell/examples/inittab"

echo "packaging: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
