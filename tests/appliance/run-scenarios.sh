#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Appliance tests: builds (or reuses) the appliance image around the given
# tonewell binary and boots it under qemu through the start-up scenarios.
#
#   run-scenarios.sh [--arch amd64|arm64] TONEWELL_BINARY
#
# --arch names the machine (default amd64); the binary must be built for it.
# Environment: TONEWELL_APPLIANCE_DIR (default: build/appliance in the
# repository, build/appliance-arm64 for arm64) holds the image cache and the
# console logs of the last run.
# Ends with "N passed, N failed"; the exit status is non-zero on any failure.
set -uo pipefail

usage() {
  echo "usage: $0 [--arch amd64|arm64] TONEWELL_BINARY" >&2
  exit 2
}
arch=amd64
if [ "${1:-}" = --arch ]; then
  [ $# -ge 2 ] || usage
  arch=$2
  shift 2
fi
[ $# -eq 1 ] || usage
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
REPO=$(cd "$HERE/../.." && pwd)
BIN=$(realpath "$1")
default_dir=$REPO/build/appliance
[ "$arch" = amd64 ] || default_dir=$REPO/build/appliance-$arch
DIR=${TONEWELL_APPLIANCE_DIR:-$default_dir}
IMAGE="$DIR/image"
WORK="$DIR/scenarios"

# shellcheck source=scripts/lib/install-missing.sh
. "$REPO/scripts/lib/install-missing.sh"
# The play test's FLAC track is made by Debian's flac.
install_missing flac

started=$(date +%s)
if ! "$HERE/build-image.sh" --arch "$arch" "$IMAGE" "$BIN"; then
  # shellcheck source=scripts/lib/checks.sh
  . "$REPO/scripts/lib/checks.sh" image
  fail "build-image.sh failed"
  summary
  exit 1
fi
echo "image ready in $(( $(date +%s) - started ))s ($arch, kernel $(cat "$IMAGE/kernel-version"))"

rm -rf "$WORK"
mkdir -p "$WORK"
python3 "$HERE/scenarios.py" "$IMAGE" "$WORK"
status=$?
exit $status
