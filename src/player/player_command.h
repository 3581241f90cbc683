// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "appliance/config.h"
#include "util/debug_log.h"

// The debug line that buildCommand writes, followed by the command line.
inline constexpr const char* kBuildCommandLine = "#buildCommand (Config &config)# ";

// True when `options` counts as further player options: three bytes or more.
// Anything shorter is taken for a stray keystroke, neither passed to the
// player nor stored in the settings file.
bool hasAdditionalOptions(const std::string& options);

// Returns the shell command line that starts the player with the eight player
// settings of `config`. Values go in exactly as stored (unquoted, untrimmed,
// so a value with blanks becomes several words); -o and -s are added only for
// non-empty values, the additional options only when longer than two bytes.
// Logs the command line to `log`.
std::string buildCommand(const PlayerConfig& config, const DebugLog& log);
