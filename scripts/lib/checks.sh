# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Counted checks for the test scripts, sourced with the scope word that
# begins each line: `. scripts/lib/checks.sh packaging`. The one format of
# every tier:
#
#   PASS scope: what was checked
#   FAIL scope: what was checked            (the command's output below it,
#       ...                                  indented)
#   N passed, N failed                      the closing line, by summary
#
#   check NAME COMMAND...      runs the command; one PASS or FAIL line
#   check_or_stop NAME COMMAND...  the same; on failure the run ends there
#   fail NAME [DETAIL]         one FAIL line for a step that is no command
#   add_counts_from LOG        adds a sub-run's closing line to the counts
#   counts_in LOG              prints "PASSED FAILED" of a log's closing line
#   summary                    the closing line; fails when anything failed

check_scope=$1
passed=0 failed=0

check() {
  local name=$1 out
  shift
  if out=$("$@" 2>&1); then
    passed=$((passed + 1))
    echo "PASS $check_scope: $name"
  else
    fail "$name" "$out"
  fi
  return 0
}

check_or_stop() {
  local before=$failed
  check "$@"
  [ "$failed" -eq "$before" ] || { summary; exit 1; }
}

fail() {
  failed=$((failed + 1))
  echo "FAIL $check_scope: $1"
  [ -z "${2:-}" ] || printf '%s\n' "$2" | sed 's/^/    /'
}

counts_in() {
  sed -nE 's/^([0-9]+) passed, ([0-9]+) failed$/\1 \2/p' "$1" | tail -n 1
}

add_counts_from() {
  local counts
  counts=$(counts_in "$1")
  if [ -z "$counts" ]; then
    fail "$1 ended without a count"
    return 0
  fi
  passed=$((passed + ${counts% *}))
  failed=$((failed + ${counts#* }))
}

summary() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
