#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The demo gives the terminal back with line wrapping on: after a machine
# whose firmware turned it off (ESC[?7l) has ended, normally or by Ctrl-C,
# the last wrapping sequence written is ESC[?7h. A stand-in machine prints
# what the firmware prints; no machine is booted.
set -uo pipefail
set -m  # each background run gets a process group of its own, as a terminal's foreground job
REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=scripts/lib/checks.sh
. "$REPO/scripts/lib/checks.sh" demo
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# The demo's own ending, with a stand-in for its boot of the machine.
cat > "$WORK/demo-end" <<SCRIPT
#!/usr/bin/env bash
. "$REPO/scripts/lib/terminal.sh"
restore_terminal_at_end demo
printf 'SeaBIOS\033[?7l booting\n'
sleep "\$1"
restore_terminal
echo "The appliance is off."
SCRIPT
chmod +x "$WORK/demo-end"

# The last of ESC[?7h and ESC[?7l in file $1: "h", "l" or "none".
last_wrap() {
  local last
  last=$(grep -ao $'\e\\[?7[hl]' "$1" | tail -n 1)
  case "$last" in
    *h) echo h ;;
    *l) echo l ;;
    *) echo none ;;
  esac
}

"$WORK/demo-end" 0 > "$WORK/normal" 2>&1 < /dev/null
check "a normal end: the last wrapping sequence turns wrapping on" \
  test "$(last_wrap "$WORK/normal")" = h

"$WORK/demo-end" 30 > "$WORK/ctrl-c" 2>&1 < /dev/null &
run=$!
for _ in $(seq 50); do grep -q SeaBIOS "$WORK/ctrl-c" && break; sleep 0.1; done
kill -INT -- "-$run"  # Ctrl-C reaches the terminal's whole foreground group
wait "$run"
status=$?
check "Ctrl-C: status 130" test "$status" = 130
check "Ctrl-C: the demo says it stopped" grep -q 'demo: stopped' "$WORK/ctrl-c"
check "Ctrl-C: the last wrapping sequence turns wrapping on" \
  test "$(last_wrap "$WORK/ctrl-c")" = h

check "the demo restores the terminal with this file" \
  grep -q '^restore_terminal_at_end demo$' "$REPO/scripts/demo"
summary
