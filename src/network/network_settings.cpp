#include "network/network_settings.h"

std::vector<SettingField> networkSettingFields(NetworkConfig& network) {
  return {
      {kIpKey, &network.ip},
      {kNetmaskKey, &network.netmask},
      {kBroadcastKey, &network.broadcast},
      {kDefaultRouteKey, &network.defaultRoute},
  };
}
