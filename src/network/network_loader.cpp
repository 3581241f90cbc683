#include "network/network_loader.h"

#include <fstream>

#include "common/append.h"
#include "common/settings_line.h"
#include "network/network_settings.h"

void readNetworkSettings(std::istream& in, NetworkConfig& network) {
  applySettingLines(in, networkSettingFields(network));
}

std::vector<std::string> networkDebugLines(NetworkConfig& network) {
  std::vector<std::string> lines;
  for (const SettingField& setting : networkSettingFields(network))
    lines.push_back(settingLine(setting.key, *setting.field));
  return lines;
}

void loadNetworkCfg(NetworkConfig& network, Config& config) {
  std::ifstream file(network.configFile);
  debugLog(config, kLoadNetworkStartLine);
  readNetworkSettings(file, network);
  file.close();
  for (const std::string& line : networkDebugLines(network))
    debugLog(config, line);
}
