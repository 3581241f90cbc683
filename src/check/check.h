// SPDX-License-Identifier: MIT
#pragma once

#include <ostream>

// --check: says how the last start ended (lastStartLine), reads the machine's
// tuning, prints the report to `out` and returns
// the exit status, 0 when the tuning is as a start leaves it, 1 otherwise. It
// changes nothing and writes no file; the one command it runs is the start's
// read-only player lookup (pgrep).
int checkTuning(std::ostream& out);
