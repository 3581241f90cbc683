# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# The terminal a booted machine's console ran on, given back as it was: the
# machine's firmware turns line wrapping off (ESC[?7l) and its console may
# leave the line settings raw.

# Line settings sane again, and line wrapping on (ESC[?7h).
restore_terminal() {
  stty sane 2>/dev/null || true
  printf '\033[?7h'
}

# Restores the terminal when the script ends, normally or by Ctrl-C (then
# with "stopped" and status 130). $1 names the script in that line.
restore_terminal_at_end() {
  # shellcheck disable=SC2064  # the name is fixed now, on purpose
  trap "restore_terminal; echo; echo '$1: stopped'; exit 130" INT TERM
  trap restore_terminal EXIT
}
