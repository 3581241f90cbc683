// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "appliance/settings_folder.h"

// Where the two settings files live: a folder chosen when the build is
// configured (/tonewell/config on the appliances, /etc/tonewell in Debian's
// package). The start-up sequence tests these same paths for existence, so
// they are defined once here.
inline constexpr const char* kSettingsFolder = TONEWELL_SETTINGS_FOLDER;
inline constexpr const char* kPlayerSettingsPath = TONEWELL_SETTINGS_FOLDER "/tone.conf";
inline constexpr const char* kNetworkSettingsPath = TONEWELL_SETTINGS_FOLDER "/network.conf";

// The word that, as the whole address, selects automatic addressing.
inline constexpr const char* kDhcpWord = "DHCP";

// Player settings and the player settings file of one run.
// All settings stay text; only the stage that applies a value converts it.
struct PlayerConfig {
  std::string output;
  std::string playerName;
  std::string modelName;
  std::string server;
  std::string alsaParams;
  std::string buffer;
  std::string priority;
  std::string additionalOptions;
  std::string configFile = kPlayerSettingsPath;
};

// Network settings of one run; `ip` may hold the word DHCP.
struct NetworkConfig {
  std::string ip;
  std::string netmask;
  std::string broadcast;
  std::string defaultRoute;
  std::string configFile = kNetworkSettingsPath;
};
