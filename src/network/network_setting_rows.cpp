// SPDX-License-Identifier: MIT
#include "network/network_setting_rows.h"

#include "network/network_settings.h"
#include "network/static_address.h"
#include "util/dotted_address.h"

namespace {

const NetworkSettingRow kRows[] = {
    {kIpKey, &NetworkConfig::ip, isAddressOrDhcp,
     "Enter the IP address: (type DHCP if you want it automatically assigned, recommended)",
     "DHCP or an address such as 192.168.1.20"},
    {kNetmaskKey, &NetworkConfig::netmask, isDottedAddress,
     "Enter the Netmask address:", "a netmask such as 255.255.255.0"},
    {kBroadcastKey, &NetworkConfig::broadcast, isDottedAddress,
     "Enter the Broadcast address:", "an address such as 192.168.1.255"},
    {kDefaultRouteKey, &NetworkConfig::defaultRoute, isDottedAddress,
     "Enter the default route:", "an address such as 192.168.1.1"},
};

}  // namespace

std::span<const NetworkSettingRow> networkSettingRows() {
  return kRows;
}
