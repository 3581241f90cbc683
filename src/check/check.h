#pragma once

#include <ostream>

// --check: reads the machine's tuning, prints the report to `out` and returns
// the exit status, 0 when the tuning is as a start leaves it, 1 otherwise. It
// changes nothing, runs no command and writes no file.
int checkTuning(std::ostream& out);
