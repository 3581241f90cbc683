// SPDX-License-Identifier: MIT
#pragma once

#include <istream>
#include <vector>

#include "appliance/config.h"
#include "util/debug_log.h"
#include "util/settings_line.h"

// Debug line of loadPlayerSettings when the file could not be read whole,
// followed by the file's path, ": " and the reason. Its tag keeps the
// function's earlier name, readConfig.
inline constexpr const char* kPlayerNotReadLine = "#readConfig# settings not read from ";

// Debug line of loadPlayerSettings for a line that names a key but holds a
// NUL byte, followed by the file's path, ": ", the key and kNulByteReason.
inline constexpr const char* kPlayerLineNotUsedLine = "#readConfig# line not used in ";

// Later starts: reads the player settings file named by `configFile` into the
// player settings (player_setting_rows.h). A file that cannot be opened, or is not a regular
// file (readSettingsFile), changes no setting: the player is started all the
// same. Writes to `log` only kPlayerNotReadLine and the reason, when the file
// could not be read whole, and kPlayerLineNotUsedLine for each line that was
// not used because it holds a NUL byte; such a line is named on the console
// too (lineNotUsedText), and the setting keeps the value it had.
void loadPlayerSettings(PlayerConfig& config, const DebugLog& log);

// The player settings in the order of their rows (playerSettingRows): the
// order of the file's lines, which is also the order in which a line is
// searched for key names.
std::vector<SettingField> playerSettingFields(PlayerConfig& config);
std::vector<SettingValue> playerSettingFields(const PlayerConfig& config);

// Applies every player settings line of `in` to `config`: the first key name
// found anywhere in a line decides, and the later of two lines wins. Returns
// the keys of the lines not used because they hold a NUL byte
// (applySettingLines).
std::vector<std::string> parsePlayerSettings(std::istream& in, PlayerConfig& config);

// The content of the player settings file for `config`: one line per setting
// in file order, the additional options (Passed::asOptions) only when
// hasAdditionalOptions takes them.
std::string playerSettingsText(const PlayerConfig& config);
