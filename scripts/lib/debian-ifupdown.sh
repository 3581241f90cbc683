# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Debian's ifupdown, unpacked into the tiers' cache, to be sourced after
# install-missing.sh and cache.sh:
#
#   debian_ifupdown   prints the path of its ifup, fetched and unpacked the
#                     first time; prints nothing when it cannot be had
#
# The system tests read the interfaces files an ifupdown start wrote with
# this ifup's --no-act (TONEWELL_DEBIAN_IFUPDOWN): what ifupdown itself
# would apply, not what the stand-ins saw.

debian_ifupdown() {
  local version dir
  version=$(apt-cache policy ifupdown 2>/dev/null | awk '/Candidate:/ { print $2 }')
  if [ -z "$version" ] || [ "$version" = "(none)" ]; then
    apt_update_once
    version=$(apt-cache policy ifupdown 2>/dev/null | awk '/Candidate:/ { print $2 }')
  fi
  [ -n "$version" ] && [ "$version" != "(none)" ] || return 0
  dir=$(tier_cache "ifupdown-${version//:/%3a}")
  if [ ! -x "$dir/root/sbin/ifup" ]; then
    rm -rf "${dir:?}/root" "$dir"/*.deb
    download_packages "$dir" "ifupdown=$version" &&
      dpkg-deb -x "$dir"/ifupdown_*.deb "$dir/root" || return 0
  fi
  [ ! -x "$dir/root/sbin/ifup" ] || echo "$dir/root/sbin/ifup"
}
