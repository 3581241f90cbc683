#include "network/network_settings.h"

std::vector<SettingField> networkSettingFields(NetworkConfig& network) {
  return {
      {kIpKey, &network.ip},
      {kNetmaskKey, &network.netmask},
      {kBroadcastKey, &network.broadcast},
      {kDefaultRouteKey, &network.defaultRoute},
  };
}

std::string networkSettingsText(NetworkConfig& network) {
  std::vector<SettingField> fields = networkSettingFields(network);
  if (network.ip == kDhcpWord)
    fields.resize(1);
  return settingsText(fields);
}
