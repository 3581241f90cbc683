// SPDX-License-Identifier: MIT
#include "network/static_address.h"

#include "network/network_settings.h"
#include "util/dotted_address.h"

namespace {

std::string dotted(uint32_t value) {
  return std::to_string(value >> 24) + "." + std::to_string((value >> 16) & 0xff) + "." +
         std::to_string((value >> 8) & 0xff) + "." + std::to_string(value & 0xff);
}

// What each setting's answer looks like, for the sentence that refuses one.
const char* exampleOf(const std::string& key) {
  return key == kNetmaskKey     ? "255.255.255.0"
         : key == kBroadcastKey ? "192.168.1.255"
                                : "192.168.1.1";
}

}  // namespace

bool isAddressOrDhcp(const std::string& word) {
  return word == kDhcpWord || isDottedAddress(word);
}

Outcome networkAnswerCanWork(const NetworkConfig& soFar, const std::string& key,
                             const std::string& word) {
  const std::optional<uint32_t> value = dottedValue(word);
  if (!value && hasLeadingZeroGroup(word))
    return failedBecause(word + " has a group with a leading zero, which some tools read as octal");
  if (key == kIpKey) {
    if (isAddressOrDhcp(word))
      return {};
    return failedBecause(word + " is neither DHCP nor an address such as 192.168.1.20");
  }
  if (!value)
    return failedBecause(word + " is no address such as " + exampleOf(key));
  // For the netmask question the prefix comes from the answer itself, since soFar need not hold it
  // yet; later settings use the netmask already answered.
  const std::optional<int> prefix = prefixLength(key == kNetmaskKey ? word : soFar.netmask);
  if (key == kNetmaskKey)
    return prefix ? Outcome{}
                  : failedBecause(word +
                                  " is no netmask: its one bits are not all leading, "
                                  "as in 255.255.255.0");
  // The broadcast address and the gateway are judged against the address
  // and netmask answered before them, when those can work.
  const std::optional<uint32_t> address = dottedValue(soFar.ip);
  // With DHCP as the address, or a netmask that does not parse, there is no network to compare
  // with, so a dotted address is enough.
  if (!address || !prefix)
    return {};
  const uint32_t mask = netmaskOf(*prefix);
  const std::string network = soFar.ip + "/" + std::to_string(*prefix);
  if (key == kBroadcastKey) {
    const uint32_t broadcast = (*address & mask) | ~mask;
    if (*value == broadcast)
      return {};
    return failedBecause(word + " is not the broadcast address of " + network + ", which is " +
                         dotted(broadcast));
  }
  if ((*value & mask) != (*address & mask))
    return failedBecause(word + " is outside the network of " + network);
  return {};
}

StaticAddressCheck checkStaticAddress(const NetworkConfig& network) {
  const std::pair<const char*, const std::string*> settings[] = {{kIpKey, &network.ip},
                                                                 {kNetmaskKey, &network.netmask},
                                                                 {kBroadcastKey,
                                                                  &network.broadcast},
                                                                 {kDefaultRouteKey,
                                                                  &network.defaultRoute}};
  for (const auto& [key, value] : settings) {
    if (const Outcome works = networkAnswerCanWork(network, key, *value); !works.done)
      return {std::nullopt, works};
  }
  // The word DHCP passes the loop above, so it has to be turned away here: the return below
  // dereferences dottedValue of the address, which DHCP does not have.
  if (network.ip == kDhcpWord)
    return {std::nullopt, failedBecause(network.ip + " is no static address")};
  return {StaticAddress{*dottedValue(network.ip), *prefixLength(network.netmask),
                        *dottedValue(network.broadcast), *dottedValue(network.defaultRoute)},
          {}};
}
