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

// Returns the shell command line that starts the player with the player
// settings of `config`: each row's flag and value (player_setting_rows.h), first
// those of Passed::always, then those of Passed::whenGiven with a non-empty
// value (-o, -s), then the additional options as typed, only when longer than
// two bytes; each group in the order of the rows. Values go in exactly as
// stored (unquoted, untrimmed, so a value with blanks becomes several words).
// Logs the command line to `log`.
std::string buildCommand(const PlayerConfig& config, const DebugLog& log);
