#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian source package and the reproducibility of the CPack package.
#
#   tests/packaging/check-source-package.sh BUILD_DIR
#
# Builds the source package (debian/) with dpkg-buildpackage in a clean copy
# of the sources, as a Debian developer would: the upstream tarball, the
# source package and the binary package, with the unit tests run by
# dh_auto_test. Runs lintian on the .dsc and the .deb (pedantic and
# experimental tags shown, a warning fails), and the package checks of
# check-package.sh on the binary package. Then packs BUILD_DIR's program with
# CPack under the umask 022 and builds and packs it again in a folder of its
# own under the umask 002, and compares the two packages byte for byte.
#
# BUILD_DIR is a native build folder in which tonewell has been built.
# SOURCE_DATE_EPOCH, when unset, is the time of the last commit. With
# TONEWELL_SOURCE_PACKAGE_DIR set, the source package and the binary package
# are kept there (for run-autopkgtest.sh).
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$(dirname "$0")/../..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8
# shellcheck source=scripts/lib/checks.sh
. "$source/scripts/lib/checks.sh" source-package
# shellcheck source=scripts/lib/install-missing.sh
. "$source/scripts/lib/install-missing.sh"
install_missing dpkg-dev debhelper fakeroot lintian cmake g++ libgtest-dev git
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$source" log -1 --format=%ct)}

# --- The source package ------------------------------------------------------

version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
upstream=${version%-*}
tree=$work/tonewell-$upstream
mkdir "$tree"
# The files git knows, as they are now (not yet committed changes included),
# and nothing built.
git -C "$source" ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do [ ! -e "$source/$file" ] || printf '%s\0' "$file"; done |
  tar -C "$source" --null -T - -cf - | tar -C "$tree" -xf -
# The upstream tarball is the same sources without debian/.
tar -C "$work" --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
    --exclude="tonewell-$upstream/debian" -cf - "tonewell-$upstream" |
  gzip -9n >"$work/tonewell_$upstream.orig.tar.gz"

# As Debian's build daemons build (Rules-Requires-Root: no): as an ordinary
# account when this runs as root (an id of no account here, as a build
# daemon's is none of the tests' others), with a home of its own and no root
# anywhere in the build or its unit tests.
builder=()
if [ "$(id -u)" -eq 0 ]; then
  chown -R 12345:12345 "$work"
  builder=(setpriv --reuid=12345 --regid=12345 --clear-groups env HOME="$work")
fi
started=$(date +%s)
check "dpkg-buildpackage builds the source and the binary package as an ordinary account" \
  "${builder[@]}" sh -c "cd '$tree' && dpkg-buildpackage -us -uc -j2 >'$work/build.log' 2>&1 || { tail -n 40 '$work/build.log'; exit 1; }"
echo "dpkg-buildpackage took $(( $(date +%s) - started ))s"
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
dsc=$work/tonewell_$version.dsc
deb=$work/tonewell_${version}_$arch.deb
if [ -n "${TONEWELL_SOURCE_PACKAGE_DIR:-}" ] && [ -s "$deb" ]; then
  rm -rf "$TONEWELL_SOURCE_PACKAGE_DIR" && mkdir -p "$TONEWELL_SOURCE_PACKAGE_DIR"
  cp "$dsc" "$deb" "$work"/tonewell_"$upstream".orig.tar.gz "$work"/tonewell_"$version".debian.tar.* \
    "$TONEWELL_SOURCE_PACKAGE_DIR"
fi
check "dh_auto_test ran the unit tests and no system test" \
  sh -c "grep -q 'Test *#[0-9]*: unit\\.' '$work/build.log' && ! grep -q 'Test *#[0-9]*: system\\.' '$work/build.log'"

# Every tag is shown, pedantic, informational and experimental ones included
# (the overrides in debian/ say why each one is overridden); an error or a
# warning fails. A lintian older than the Standards-Version (Debian 12's
# knows 4.6.2) would only say that it is older.
suppress=()
if lintian --allow-root "$dsc" 2>/dev/null | grep -q 'newer-standards-version'; then
  suppress=(--suppress-tags newer-standards-version)
fi
for package in "$dsc" "$deb"; do
  lintian --allow-root -I -E --pedantic --show-overrides "${suppress[@]}" "$package" >"$work/lintian" 2>&1 || true
  echo "lintian ${package##*/}:"
  sed 's/^/    /' "$work/lintian"
  check "lintian reports no error or warning on ${package##*.}" \
    lintian --allow-root -I -E --pedantic --fail-on error,warning "${suppress[@]}" "$package"
done
check "debian/copyright is the upstream copyright file" \
  cmp "$source/debian/copyright" "$source/packaging/copyright"
# The licence's words, whatever the line breaks: the MIT paragraph of the
# copyright file, and LICENSE after its title and copyright lines.
words() { tr -s ' \n' '  '; }
check "LICENSE holds the licence text that the copyright file names" \
  test "$(awk '/^License: MIT$/ { on = 1; text = ""; next } /^$/ { on = 0 } on { text = text $0 "\n" }
               END { printf "%s", text }' \
            "$source/packaging/copyright" | sed 's/^ //; s/^\.$//' | words)" = "$(sed '1,4d' "$source/LICENSE" | words)"
echo "the package checks on ${deb##*/}:"
"$source/tests/packaging/check-package.sh" "$build" "$deb" | tee "$work/package.log" || true
add_counts_from "$work/package.log"

# --- Debian 13 ---------------------------------------------------------------

# The same source package in a trixie root (debhelper 13.24, GCC 14, lintian
# 2.122), as trixie's build daemons build it: as an ordinary account, with
# no network, once with the nocheck option alone and once with the nocheck
# profile alone (debhelper 13.24 turns the tests off for the option itself),
# and lintian 2.122 on the first build's source and binary package. The
# root is made once by mmdebstrap and kept in the tiers' cache. About a
# minute on eight cores; on fewer, or as an ordinary account (the builder's
# account needs root's setpriv), it is left out (HACKING.md).
if [ "$(nproc)" -ge 8 ] && [ "$(id -u)" -eq 0 ]; then
  # shellcheck source=scripts/lib/cache.sh
  . "$source/scripts/lib/cache.sh"
  install_missing mmdebstrap bubblewrap
  packages=(debhelper cmake libgtest-dev lintian)
  trixie=$(tier_cache trixie)/base-$(echo "trixie ${packages[*]}" | sha256sum | cut -c1-16).tar
  if [ ! -s "$trixie" ]; then
    check "mmdebstrap makes a trixie root" \
      unshare -m --propagation private mmdebstrap --quiet --mode=root --variant=buildd --format=tar \
        --include="$(IFS=,; echo "${packages[*]}")" trixie "$trixie.tmp" "deb $(machine_archive_uri) trixie main"
    mv "$trixie.tmp" "$trixie" 2>/dev/null || rm -f "$trixie.tmp"
  fi
  if [ -s "$trixie" ]; then
    root=$work/trixie
    mkdir -p "$root"
    tar -xf "$trixie" -C "$root"
    mkdir "$root/build"
    cp "$dsc" "$work/tonewell_$upstream.orig.tar.gz" "$work"/tonewell_"$version".debian.tar.* "$root/build/"
    chown -R 12345:12345 "$root/build"
    in_trixie() {
      bwrap --bind "$root" / --proc /proc --dev /dev --perms 1777 --tmpfs /tmp --unshare-pid --unshare-net \
        --setenv PATH /usr/sbin:/usr/bin:/sbin:/bin --setenv HOME /build --setenv LC_ALL C.UTF-8 \
        --setenv SOURCE_DATE_EPOCH "$SOURCE_DATE_EPOCH" -- \
        setpriv --reuid=12345 --regid=12345 --clear-groups sh -c "cd /build && $1"
    }
    started=$(date +%s)
    in_trixie "dpkg-source -x tonewell_$version.dsc src >/dev/null 2>&1"
    for command in "DEB_BUILD_OPTIONS='nocheck parallel=4' dpkg-buildpackage -us -uc" \
                   "DEB_BUILD_PROFILES=nocheck DEB_BUILD_OPTIONS=parallel=4 dpkg-buildpackage -b -us -uc"; do
      check "trixie: ${command%% dpkg-buildpackage*} builds the package" \
        in_trixie "cd src && $command >../build.log 2>&1 || { tail -n 40 ../build.log; exit 1; }"
      if [ "$command" = "${command#DEB_BUILD_PROFILES}" ]; then
        for package in "tonewell_$version.dsc" "tonewell_${version}_$arch.deb"; do
          in_trixie "lintian -I -E --pedantic --show-overrides $package" >"$work/lintian" 2>&1 || true
          echo "trixie: $(in_trixie 'lintian --version') ${package}:"
          sed 's/^/    /' "$work/lintian"
          check "trixie: lintian reports no error or warning on ${package##*.}" \
            in_trixie "lintian -I -E --pedantic --fail-on error,warning $package"
        done
      fi
    done
    echo "the trixie builds took $(( $(date +%s) - started ))s"
    rm -rf "$root"
  fi
else
  echo "trixie: left out ($(nproc) cores, uid $(id -u); eight cores or more as root run it)"
fi

# --- The CPack package, reproducible -----------------------------------------

# The same sources built in another folder under another umask, configured as
# BUILD_DIR was but without the tests, and both packed by CPack: the two
# packages must be the same bytes.
setting() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
other=$work/other-build
cpack_deb() {  # build folder, output folder, umask
  (umask "$3" && cd "$1" && cpack -G DEB -B "$2" >/dev/null 2>&1) && ls "$2"/tonewell_*.deb
}
started=$(date +%s)
first=$(cpack_deb "$build" "$work/cpack-022" 022)
(umask 002 &&
  cmake -S "$source" -B "$other" -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE="$(setting CMAKE_BUILD_TYPE)" \
    -DCMAKE_CXX_FLAGS="$(setting CMAKE_CXX_FLAGS)" -DCMAKE_INSTALL_PREFIX="$(setting CMAKE_INSTALL_PREFIX)" \
    >/dev/null &&
  cmake --build "$other" -j2 --target tonewell compressed_docs >/dev/null)
second=$(cpack_deb "$other" "$work/cpack-002" 002)
echo "second CPack build took $(( $(date +%s) - started ))s"
if ! check "CPack packages built in two folders under umasks 022 and 002 are the same bytes" \
     cmp "$first" "$second"; then
  diff <(dpkg-deb -c "$first") <(dpkg-deb -c "$second") || true
fi

# --- From the project's package to the source package's ---------------------

# An appliance that ran the project's package (settings in /tonewell/config)
# gets the source package's (settings in /etc/tonewell) in a throw-away root:
# both settings files move with the same bytes, the owner's own file stays
# where it was, and the installation says both.
up=$work/upgrade
mkdir -p "$up/var/lib/dpkg/info" "$up/var/lib/dpkg/updates" "$up/etc/systemd/system"
touch "$up/var/lib/dpkg/status"
printf 'root:x:0:0:root:/root:/bin/bash\n' >"$up/etc/passwd"
printf 'root:x:0:\naudio:x:29:\n' >"$up/etc/group"
upkg() { dpkg --root="$up" --force-script-chrootless --force-depends --force-architecture \
           --log=/dev/null "$@"; }
upkg -i "$first" >/dev/null 2>&1
printf 'IP=192.168.1.20\nNetmask=255.255.255.0\nBroadcast=192.168.1.255\nDefaultRoute=192.168.1.1\n' \
  >"$up/tonewell/config/network.conf"
printf 'Output=hw:CARD=DAC,DEV=0\nPriority=60\n' >"$up/tonewell/config/tone.conf"
printf 'mine\n' >"$up/tonewell/config/notes.txt"
sums=$(cd "$up/tonewell/config" && sha256sum network.conf tone.conf)
check "the source package installs over the project's one" \
  sh -c "dpkg --root='$up' --force-script-chrootless --force-depends --force-architecture \
           --log=/dev/null -i '$deb' >'$work/upgrade.out' 2>'$work/upgrade.err'"
check "both settings files are in /etc/tonewell with the same bytes" \
  test "$(cd "$up/etc/tonewell" && sha256sum network.conf tone.conf)" = "$sums"
check "the owner's file stays in /tonewell/config, alone" \
  test "$(ls -A "$up/tonewell/config")" = notes.txt
check "the installation names each file moved and the folder kept" \
  test "$(grep '^tonewell:' "$work/upgrade.err")" = "tonewell: $up/tonewell/config/network.conf moved to $up/etc/tonewell/network.conf
tonewell: $up/tonewell/config/tone.conf moved to $up/etc/tonewell/tone.conf
tonewell: $up/tonewell/config kept: it holds files that are not Tonewell's, or settings $up/etc/tonewell has already"

summary
