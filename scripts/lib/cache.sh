# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Where the test tiers keep what they fetch from Debian's archive and what
# they build from it (package files, Debian roots), to be sourced:
#
#   tier_cache NAME   makes the folder NAME in the cache and prints its path
#
# The cache lives outside the checkout, so that a fresh clone on the same
# machine finds it: every entry in it is named by its version or by the
# content of its inputs, so a stale entry is never taken for a current one.
# TONEWELL_CACHE moves it; by default it is /var/cache/tonewell-tests for
# root and ~/.cache/tonewell-tests for anyone else. Removing it costs only
# the time to fetch and build again.

tier_cache() {
  local root=${TONEWELL_CACHE:-}
  if [ -z "$root" ]; then
    if [ "$(id -u)" -eq 0 ]; then
      root=/var/cache/tonewell-tests
    else
      root=${XDG_CACHE_HOME:-$HOME/.cache}/tonewell-tests
    fi
  fi
  mkdir -p "$root/$1" && echo "$root/$1"
}
