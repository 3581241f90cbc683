# shellcheck shell=bash
# Debian packages for the project's scripts, to be sourced:
#
#   install_missing PACKAGE...       installs those not installed yet
#   apt_update_once                  refreshes apt's lists, at most once a run
#   add_foreign_architecture ARCH    lets apt download ARCH's packages
#   download_packages DIR PACKAGE... downloads .deb files into DIR
#
# The lists are refreshed only when needed: when there are none yet, after
# dpkg learns another architecture, or when an install fails on them (a
# stale list names versions the archive no longer has). What they say goes
# to standard error, so that a caller's standard output stays its own.

export DEBIAN_FRONTEND=noninteractive
apt_lists_updated=

apt_update_once() {
  [ -z "$apt_lists_updated" ] || return 0
  echo "apt-get update" >&2
  apt-get update -qq >&2 || return 1
  apt_lists_updated=1
}

install_missing() {
  local package missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q ' ok installed$' || missing+=("$package")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "installing ${missing[*]}" >&2
  compgen -G '/var/lib/apt/lists/*_Packages*' >/dev/null || apt_update_once || return 1
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null && return 0
  [ -z "$apt_lists_updated" ] || return 1
  apt_update_once && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

add_foreign_architecture() {
  [ "$1" != "$(dpkg --print-architecture)" ] || return 0
  dpkg --print-foreign-architectures | grep -qx "$1" && return 0
  echo "adding the $1 architecture to dpkg (for downloads)" >&2
  dpkg --add-architecture "$1" && apt_update_once
}

# apt-get download warns on every run that root downloads unsandboxed; the
# warning is dropped, everything else goes to standard error.
download_packages() {
  local dir=$1 status
  shift
  (cd "$dir" && apt-get download -qq "$@" 2>&1) | { grep -v '^W: Download is performed unsandboxed' >&2 || true; }
  status=${PIPESTATUS[0]}
  return "$status"
}
