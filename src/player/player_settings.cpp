// SPDX-License-Identifier: MIT
#include "player/player_settings.h"

#include <iostream>
#include <sstream>

#include "player/player_command.h"
#include "util/settings_file.h"

namespace {

// The one table of the eight settings, for a record to fill and for one to
// read.
template <typename Field, typename Record>
std::vector<Field> fieldsOf(Record& config) {
  return {
      {kOutputKey, &config.output},
      {kPlayerNameKey, &config.playerName},
      {kModelNameKey, &config.modelName},
      {kServerKey, &config.server},
      {kAlsaParamsKey, &config.alsaParams},
      {kBufferKey, &config.buffer},
      {kPriorityKey, &config.priority},
      // Last, so that playerSettingsText can leave it out.
      {kAdditionalOptionsKey, &config.additionalOptions},
  };
}

}  // namespace

std::vector<SettingField> playerSettingFields(PlayerConfig& config) {
  return fieldsOf<SettingField>(config);
}

std::vector<SettingValue> playerSettingFields(const PlayerConfig& config) {
  return fieldsOf<SettingValue>(config);
}

std::string playerSettingsText(const PlayerConfig& config) {
  std::vector<SettingValue> fields = playerSettingFields(config);
  // Shorter options are taken for a stray keystroke and not stored.
  if (!hasAdditionalOptions(config.additionalOptions))
    fields.pop_back();
  return settingsText(fields);
}

std::vector<std::string> parsePlayerSettings(std::istream& in, PlayerConfig& config) {
  return applySettingLines(in, playerSettingFields(config));
}

void loadPlayerSettings(PlayerConfig& config, const DebugLog& log) {
  const FileText read = readSettingsFile(config.configFile);
  if (!read.outcome.done)
    debugLog(log, kPlayerNotReadLine + config.configFile + ": " + read.outcome.reason);
  std::istringstream file(read.text);
  for (const std::string& key : parsePlayerSettings(file, config)) {
    std::cout << lineNotUsedText(config.configFile, key) << std::endl;
    debugLog(log, kPlayerLineNotUsedLine + config.configFile + ": " + key + kNulByteReason);
  }
}
