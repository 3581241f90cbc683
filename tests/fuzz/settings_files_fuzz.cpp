// SPDX-License-Identifier: MIT
// Both settings loaders' file parsing, fed the same arbitrary file.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "network/network_loader.h"
#include "player/player_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream networkFile(text);
  NetworkConfig network;
  readNetworkSettings(networkFile, network);

  std::istringstream playerFile(text);
  PlayerConfig config;
  parsePlayerSettings(playerFile, config);
  // The loaders touch only the settings, never the paths.
  if (config.configFile != kPlayerSettingsPath || network.configFile != kNetworkSettingsPath)
    std::abort();
  return 0;
}
