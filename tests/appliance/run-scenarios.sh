#!/usr/bin/env bash
# Appliance tests: builds (or reuses) the appliance image around the given
# tonewell binary and boots it under qemu through the start-up scenarios.
#
#   run-scenarios.sh TONEWELL_BINARY
#
# Environment: TONEWELL_APPLIANCE_DIR (default: build/appliance in the
# repository) holds the image cache and the console logs of the last run.
# Ends with "N passed, N failed"; the exit status is non-zero on any failure.
set -uo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 TONEWELL_BINARY" >&2
  exit 2
fi
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
REPO=$(cd "$HERE/../.." && pwd)
BIN=$(realpath "$1")
DIR=${TONEWELL_APPLIANCE_DIR:-$REPO/build/appliance}
IMAGE="$DIR/image"
WORK="$DIR/scenarios"

started=$(date +%s)
if ! "$HERE/build-image.sh" "$IMAGE" "$BIN"; then
  echo "FAIL image: build-image.sh failed"
  echo "0 passed, 1 failed"
  exit 1
fi
echo "image ready in $(( $(date +%s) - started ))s (kernel $(cat "$IMAGE/kernel-version"))"

rm -rf "$WORK"
mkdir -p "$WORK"
python3 "$HERE/scenarios.py" "$IMAGE" "$WORK"
status=$?
exit $status
