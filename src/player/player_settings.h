// SPDX-License-Identifier: MIT
#pragma once

#include <istream>
#include <vector>

#include "appliance/config.h"
#include "util/debug_log.h"
#include "util/settings_line.h"

// The keys of the player settings file, in the order of its lines.
inline constexpr const char* kOutputKey = "Output";
inline constexpr const char* kPlayerNameKey = "PlayerName";
inline constexpr const char* kModelNameKey = "ModelName";
inline constexpr const char* kServerKey = "Server";
inline constexpr const char* kAlsaParamsKey = "AlsaParams";
inline constexpr const char* kBufferKey = "Buffer";
inline constexpr const char* kPriorityKey = "Priority";
inline constexpr const char* kAdditionalOptionsKey = "AdditionalOptions";

// What the first start stores for an empty answer.
inline constexpr const char* kDefaultAlsaParams = "40:4::0";
inline constexpr const char* kDefaultBuffer = "4096:3072";
inline constexpr const char* kDefaultPriority = "45";

// Debug line of loadPlayerSettings when the file could not be read whole,
// followed by the file's path, ": " and the reason. Its tag keeps the
// function's earlier name, readConfig.
inline constexpr const char* kPlayerNotReadLine = "#readConfig# settings not read from ";

// Debug line of loadPlayerSettings for a line that names a key but holds a
// NUL byte, followed by the file's path, ": ", the key and kNulByteReason.
inline constexpr const char* kPlayerLineNotUsedLine = "#readConfig# line not used in ";

// Later starts: reads the player settings file named by `configFile` into the
// eight player settings. A file that cannot be opened, or is not a regular
// file (readSettingsFile), changes no setting: the player is started all the
// same. Writes to `log` only kPlayerNotReadLine and the reason, when the file
// could not be read whole, and kPlayerLineNotUsedLine for each line that was
// not used because it holds a NUL byte; such a line is named on the console
// too (lineNotUsedText), and the setting keeps the value it had.
void loadPlayerSettings(PlayerConfig& config, const DebugLog& log);

// The player settings in the order of the file's lines, which is also the
// order in which a line is searched for key names.
std::vector<SettingField> playerSettingFields(PlayerConfig& config);
std::vector<SettingValue> playerSettingFields(const PlayerConfig& config);

// Applies every player settings line of `in` to `config`: the first key name
// found anywhere in a line decides, and the later of two lines wins. Returns
// the keys of the lines not used because they hold a NUL byte
// (applySettingLines).
std::vector<std::string> parsePlayerSettings(std::istream& in, PlayerConfig& config);

// The content of the player settings file for `config`: one line per setting
// in file order, the additional options only when hasAdditionalOptions takes
// them.
std::string playerSettingsText(const PlayerConfig& config);
