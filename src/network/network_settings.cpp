// SPDX-License-Identifier: MIT
#include "network/network_settings.h"

namespace {

// The one table of the four settings, for a record to fill and for one to
// read.
template <typename Field, typename Record>
std::vector<Field> fieldsOf(Record& network) {
  return {
      {kIpKey, &network.ip},
      {kNetmaskKey, &network.netmask},
      {kBroadcastKey, &network.broadcast},
      {kDefaultRouteKey, &network.defaultRoute},
  };
}

}  // namespace

std::vector<SettingField> networkSettingFields(NetworkConfig& network) {
  return fieldsOf<SettingField>(network);
}

std::vector<SettingValue> networkSettingFields(const NetworkConfig& network) {
  return fieldsOf<SettingValue>(network);
}

std::string networkSettingsText(const NetworkConfig& network) {
  std::vector<SettingValue> fields = networkSettingFields(network);
  if (network.ip == kDhcpWord)
    fields.resize(1);
  return settingsText(fields);
}
