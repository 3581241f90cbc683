// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "appliance/config.h"
#include "util/settings_line.h"

// The network settings file holds one "Key=value" line per setting, keys in
// this order, each line ended by a single line feed. A file written for
// automatic addressing holds only the IP line.
inline constexpr const char* kIpKey = "IP";
inline constexpr const char* kNetmaskKey = "Netmask";
inline constexpr const char* kBroadcastKey = "Broadcast";
inline constexpr const char* kDefaultRouteKey = "DefaultRoute";

// The four settings in file order, each key with the field of `network` that
// it fills (or, for a record only read, holds). The order also decides which
// field a line naming several keys sets when it is read back.
std::vector<SettingField> networkSettingFields(NetworkConfig& network);
std::vector<SettingValue> networkSettingFields(const NetworkConfig& network);

// The content of the network settings file for `network`: only the IP line
// when the address is the word DHCP, all four lines otherwise.
std::string networkSettingsText(const NetworkConfig& network);
