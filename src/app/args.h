#pragma once

#include "common/config.h"

// Parses the command line into `config`. The one option, --debug PATH or
// -d PATH, creates or empties the file at PATH, switches debugging on and
// makes PATH the debug log; the last such option wins. Unknown options and a
// missing path are reported by the parser on stderr and otherwise ignored.
void ProcessArgs(int argc, char** argv, Config& config);
