#pragma once

#include <string>

#include "common/config.h"

// Returns the shell command line that starts the player with the eight player
// settings of `config`. Values go in exactly as stored (unquoted, untrimmed,
// so a value with blanks becomes several words); -o and -s are added only for
// non-empty values, the additional options only when longer than two bytes.
// With debugging on, logs the command line. Changes nothing in `config`.
std::string buildCommand(Config& config);
