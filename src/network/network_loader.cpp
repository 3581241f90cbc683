// SPDX-License-Identifier: MIT
#include "network/network_loader.h"

#include <iostream>
#include <sstream>

#include "network/network_settings.h"
#include "util/debug_log.h"
#include "util/settings_file.h"
#include "util/settings_line.h"

std::vector<std::string> readNetworkSettings(std::istream& in, NetworkConfig& network) {
  std::vector<std::string> notUsed = applySettingLines(in, networkSettingFields(network));
  // A hand-edited file may give the word with blanks or a Windows line end.
  const size_t first = network.ip.find_first_not_of(" \t\r");
  const size_t last = network.ip.find_last_not_of(" \t\r");
  if (first != std::string::npos && network.ip.substr(first, last - first + 1) == kDhcpWord)
    network.ip = kDhcpWord;
  return notUsed;
}

std::vector<std::string> networkDebugLines(const NetworkConfig& network) {
  std::vector<std::string> lines;
  // `network` is const here, which selects the overload whose fields are only read.
  for (const SettingValue& setting : networkSettingFields(network))
    lines.push_back(settingLine(setting.key, *setting.field));
  return lines;
}

void loadNetworkSettings(NetworkConfig& network, const DebugLog& log) {
  const FileText read = readSettingsFile(network.configFile);
  std::istringstream file(read.text);
  debugLog(log, kLoadNetworkStartLine);
  if (!read.outcome.done)
    debugLog(log, kNetworkNotReadLine + network.configFile + ": " + read.outcome.reason);
  for (const std::string& key : readNetworkSettings(file, network)) {
    std::cout << lineNotUsedText(network.configFile, key) << std::endl;
    debugLog(log, kNetworkLineNotUsedLine + network.configFile + ": " + key + kNulByteReason);
  }
  for (const std::string& line : networkDebugLines(network))
    debugLog(log, line);
}
