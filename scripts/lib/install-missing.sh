# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Debian packages for the project's scripts, to be sourced:
#
#   install_missing PACKAGE...       installs those not installed yet
#   apt_update_once                  refreshes apt's lists, at most once a run
#   add_foreign_architecture ARCH    lets apt download ARCH's packages
#   download_packages DIR PACKAGE... downloads .deb files into DIR
#   machine_apt_sources              lists this machine's apt source files
#   foreign_architecture_ready ARCH  lets this machine run ARCH's programs
#
# The lists are refreshed only when needed: when there are none yet, after
# dpkg learns another architecture, or when an install fails on them (a
# stale list names versions the archive no longer has). What they say goes
# to standard error, so that a caller's standard output stays its own.

export DEBIAN_FRONTEND=noninteractive
apt_lists_updated=

# On a machine just booted, the daily apt job often holds the package locks
# for a minute or two; apt and dpkg wait for them, up to ten minutes.
apt_lock_wait=600
apt_locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock)

# The process that holds one of apt's or dpkg's locks, "PID (NAME)"; nothing
# when none is held.
apt_lock_holder() {
  local lock inodes=() pid
  for lock in "${apt_locks[@]}"; do
    [ -e "$lock" ] && inodes+=("$(stat -c %i "$lock")")
  done
  [ ${#inodes[@]} -gt 0 ] || return 0
  # /proc/locks: "1: POSIX ADVISORY WRITE PID MAJOR:MINOR:INODE START END"
  pid=$(awk -v inodes=" ${inodes[*]} " \
    '{ split($6, id, ":"); if (index(inodes, " " id[3] " ")) { print $5; exit } }' /proc/locks)
  [ -n "$pid" ] && echo "$pid ($(cat "/proc/$pid/comm" 2>/dev/null))"
}

# Waits while another apt or dpkg holds their locks, saying for whom, for
# at most apt_lock_wait seconds; apt's own lock timeout covers a race after.
wait_for_apt_locks() {
  local holder waited=0
  holder=$(apt_lock_holder)
  [ -n "$holder" ] || return 0
  echo "waiting for the package lock held by process $holder (at most ${apt_lock_wait}s)" >&2
  while [ -n "$holder" ] && [ $waited -lt $apt_lock_wait ]; do
    sleep 5
    waited=$((waited + 5))
    holder=$(apt_lock_holder)
  done
  [ -z "$holder" ] || { echo "the package lock is still held by process $holder" >&2; return 1; }
}

apt_get() {
  wait_for_apt_locks || return 1
  apt-get -o DPkg::Lock::Timeout="$apt_lock_wait" "$@"
}

apt_update_once() {
  [ -z "$apt_lists_updated" ] || return 0
  echo "apt-get update" >&2
  apt_get update -qq >&2 || return 1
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
  apt_get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null && return 0
  [ -z "$apt_lists_updated" ] || return 1
  apt_update_once && apt_get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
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
  (cd "$dir" && apt_get download -qq "$@" 2>&1) | { grep -v '^W: Download is performed unsandboxed' >&2 || true; }
  status=${PIPESTATUS[0]}
  return "$status"
}

# The files that name this machine's package archives (one-line or deb822),
# one a line, so that a root built for the tests takes its packages from the
# same archive as the machine itself and no archive's address is written in
# the project.
machine_apt_sources() {
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] && grep -qE '^[[:space:]]*(deb|Types:)' "$file" && echo "$file"
  done
  return 0
}

# The address of the archive that this machine's own release comes from
# (its sources' entry for the codename of /etc/os-release), so that a root
# of another release is taken from the same archive.
machine_archive_uri() {
  local codename file
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  for file in $(machine_apt_sources); do
    case "$file" in
      *.sources)
        awk -v want="$codename" 'BEGIN { RS = ""; FS = "\n" }
          { uri = ""; hit = 0
            for (i = 1; i <= NF; i++) {
              if ($i ~ /^URIs:/) { split(substr($i, 6), u, " "); uri = u[1] }
              if ($i ~ /^Suites:/) { n = split(substr($i, 8), s, " "); for (j = 1; j <= n; j++) if (s[j] == want) hit = 1 }
            }
            if (hit && uri != "") { print uri; exit } }' "$file" ;;
      *)
        sed -n "s/^[[:space:]]*deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]\+\)[[:space:]]\+${codename}[[:space:]].*/\2/p" "$file" ;;
    esac
  done | head -n 1
}

# Whether this machine runs ARCH's programs (a root for ARCH is built by
# running its packages' scripts): binfmt_misc mounted, qemu's user-mode
# interpreter for ARCH registered in it, and arch-test's own trial passing.
# Mounts binfmt_misc and enables the interpreter when needed; says in one
# line why not when it cannot.
foreign_architecture_ready() {
  local arch=$1 misc=/proc/sys/fs/binfmt_misc interpreter
  [ "$arch" != "$(dpkg --print-architecture)" ] || return 0
  case "$arch" in arm64) interpreter=qemu-aarch64 ;; *) interpreter=qemu-$arch ;; esac
  if [ ! -e "$misc/status" ]; then
    if ! grep -qw binfmt_misc /proc/filesystems || ! mount -t binfmt_misc binfmt_misc "$misc" 2>/dev/null; then
      echo "cannot mount binfmt_misc at $misc: this machine cannot run $arch programs to build their root" >&2
      return 1
    fi
  fi
  [ -e "$misc/$interpreter" ] || update-binfmts --enable "$interpreter" >/dev/null 2>&1 || true
  arch-test "$arch" >/dev/null 2>&1 ||
    { echo "$arch programs do not run here ($misc/$interpreter: $(head -n 1 "$misc/$interpreter" 2>/dev/null || echo missing))" >&2; return 1; }
}
