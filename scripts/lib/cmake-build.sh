# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Configures and builds a CMake folder, to be sourced:
#
#   cmake_build DIR CMAKE_ARGUMENT...   configures DIR from the repository
#                                       with the arguments and builds it
#
# A configure that failed or was cut off can leave a folder that configures
# again but no longer installs (a relink rule pointing at nothing), so a
# folder whose last configure did not end well is removed and made afresh.
# What cmake prints goes to /dev/null; its errors to standard error.

cmake_build() {
  local dir=$1 repo
  shift
  repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  if [ -e "$dir/.configure-unfinished" ]; then
    echo "the last configure of $dir did not finish: configuring it afresh" >&2
    rm -rf "$dir"
  fi
  mkdir -p "$dir" && touch "$dir/.configure-unfinished" &&
    cmake -S "$repo" -B "$dir" "$@" >/dev/null &&
    rm "$dir/.configure-unfinished" &&
    cmake --build "$dir" -j"$(nproc)" >/dev/null
}
