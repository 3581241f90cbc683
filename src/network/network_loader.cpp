#include "network/network_loader.h"

#include <sstream>

#include "common/append.h"
#include "common/settings_file.h"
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
  std::istringstream file(readSettingsFile(network.configFile).value_or(""));
  debugLog(config, kLoadNetworkStartLine);
  readNetworkSettings(file, network);
  for (const std::string& line : networkDebugLines(network))
    debugLog(config, line);
}
