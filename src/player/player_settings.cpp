#include "player/player_settings.h"

#include <fstream>

#include "player/player_command.h"
#include "tuning/launch.h"

std::vector<SettingField> playerSettingFields(Config& config) {
  return {
      {"Output", &config.output},
      {"PlayerName", &config.playerName},
      {"ModelName", &config.modelName},
      {"Server", &config.server},
      {"AlsaParams", &config.alsaParams},
      {"Buffer", &config.buffer},
      {"Priority", &config.priority},
      {"AdditionalOptions", &config.additionalOptions},
  };
}

void parsePlayerSettings(std::istream& in, Config& config) {
  applySettingLines(in, playerSettingFields(config));
}

void readConfig(Config& config) {
  {
    std::ifstream file(config.configFile);
    parsePlayerSettings(file, config);
  }
  start(buildCommand(config), config);
}
