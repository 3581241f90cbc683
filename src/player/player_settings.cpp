// SPDX-License-Identifier: MIT
#include "player/player_settings.h"

#include <iostream>
#include <sstream>

#include "player/player_command.h"
#include "player/player_setting_rows.h"
#include "util/settings_file.h"

namespace {

// Turns the setting rows into lists of key and string address, writable for reading a file and
// read-only for writing one. The addresses point into the caller's PlayerConfig, so it must
// outlive the list. Loading reads the file's text, applies its lines to the config through such a
// list, and reports the keys of lines left out.
template <typename Field, typename Record>
std::vector<Field> fieldsOf(Record& config) {
  std::vector<Field> fields;
  for (const PlayerSettingRow& row : playerSettingRows())
    fields.push_back({row.key, &(config.*row.field)});
  return fields;
}

}  // namespace

std::vector<SettingField> playerSettingFields(PlayerConfig& config) {
  return fieldsOf<SettingField>(config);
}

std::vector<SettingValue> playerSettingFields(const PlayerConfig& config) {
  return fieldsOf<SettingValue>(config);
}

std::string playerSettingsText(const PlayerConfig& config) {
  std::vector<SettingValue> fields;
  // Builds its own list instead of calling playerSettingFields, because a row may have to be left
  // out.
  for (const PlayerSettingRow& row : playerSettingRows()) {
    // Shorter options are taken for a stray keystroke and not stored.
    if (row.passed != Passed::asOptions || hasAdditionalOptions(config.*row.field))
      fields.push_back({row.key, &(config.*row.field)});
  }
  return settingsText(fields);
}

std::vector<std::string> parsePlayerSettings(std::istream& in, PlayerConfig& config) {
  return applySettingLines(in, playerSettingFields(config));
}

void loadPlayerSettings(PlayerConfig& config, const DebugLog& log) {
  const FileText read = readSettingsFile(config.configFile);
  if (!read.outcome.done)
    debugLog(log, kPlayerNotReadLine + config.configFile + ": " + read.outcome.reason);
  // Runs after a failed read too: where the text is empty, no line is applied.
  std::istringstream file(read.text);
  for (const std::string& key : parsePlayerSettings(file, config)) {
    std::cout << lineNotUsedText(config.configFile, key) << std::endl;
    debugLog(log, kPlayerLineNotUsedLine + config.configFile + ": " + key + kNulByteReason);
  }
}
