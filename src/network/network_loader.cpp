#include "network/network_loader.h"

#include <sstream>

#include "common/debug_log.h"
#include "common/settings_file.h"
#include "common/settings_line.h"
#include "network/network_settings.h"

void readNetworkSettings(std::istream& in, NetworkConfig& network) {
  applySettingLines(in, networkSettingFields(network));
}

std::vector<std::string> networkDebugLines(const NetworkConfig& network) {
  std::vector<std::string> lines;
  for (const SettingValue& setting : networkSettingFields(network))
    lines.push_back(settingLine(setting.key, *setting.field));
  return lines;
}

void loadNetworkCfg(NetworkConfig& network, const DebugLog& log) {
  const ReadText read = readSettingsFile(network.configFile);
  std::istringstream file(read.text);
  debugLog(log, kLoadNetworkStartLine);
  if (!read.outcome.done)
    debugLog(log, kNetworkNotReadLine + network.configFile + ": " + read.outcome.reason);
  readNetworkSettings(file, network);
  for (const std::string& line : networkDebugLines(network))
    debugLog(log, line);
}
