#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Debian's own dhcpcd (the package dhcpcd-base, whose dhcpcd the dhcpcd
# service runs), fetched from the machine's package archive into the tiers'
# cache and unpacked there once for each version; never installed. Prints
# the folder it is unpacked in. The system tests take it from
# TONEWELL_REAL_DHCPCD and run it in a network namespace of its own, to read
# what it makes of the dhcpcd.conf a start leaves.
#
#   tests/system/real-dhcpcd.sh
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/lib/install-missing.sh
. "$HERE/../../scripts/lib/install-missing.sh"
# shellcheck source=scripts/lib/cache.sh
. "$HERE/../../scripts/lib/cache.sh"
DEBS=$(tier_cache "debs-$(dpkg --print-architecture)")
uris=$(apt-get download --print-uris dhcpcd-base 2>/dev/null) ||
  { apt_update_once; uris=$(apt-get download --print-uris dhcpcd-base); }
file=$(echo "$uris" | awk 'NR == 1 { print $2 }')
[ -n "$file" ] || { echo "no dhcpcd-base in the package archive" >&2; exit 1; }
[ -s "$DEBS/$file" ] || download_packages "$DEBS" dhcpcd-base
[ -s "$DEBS/$file" ] || { echo "dhcpcd-base could not be fetched" >&2; exit 1; }
root=$(tier_cache "dhcpcd/${file%.deb}")
if [ ! -x "$root/usr/sbin/dhcpcd" ]; then
  # Unpacked beside and renamed, so that a cut-off run leaves no half root.
  rm -rf "$root.new" && dpkg-deb -x "$DEBS/$file" "$root.new"
  rm -rf "$root" && mv "$root.new" "$root"
fi
echo "$root"
