#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The start-up budget: builds a release Tonewell and measures a later start in
# the sandbox over several runs. Budget on a two-core machine: under 60 ms
# beyond the one-second pause; peak resident memory under 1 MiB beyond that of
# the commands-only program, which links the same libraries.
# Usage: bench/startup.sh   (as root, after scripts/test has installed what it needs)
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DTONEWELL_BENCH=ON >/dev/null
cmake --build build/bench -j"$(nproc)" --target startup_bench >/dev/null
build/bench/bench/startup_bench
