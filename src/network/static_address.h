// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "appliance/config.h"
#include "util/outcome.h"

// A static address, parsed and checked once: every value a dotted address
// without leading zeros, the netmask a run of ones then zeros, the
// broadcast address the network's, the gateway inside the network.
struct StaticAddress {
  uint32_t address = 0;
  int prefix = 0;
  uint32_t broadcast = 0;
  uint32_t gateway = 0;
};

// True when `word` is the word DHCP or a dotted address: what the address
// question takes.
bool isAddressOrDhcp(const std::string& word);

// Whether the answer `word` to the network setting `key` (kIpKey,
// kNetmaskKey, kBroadcastKey or kDefaultRouteKey) can work, given the
// answers before it in `soFar` (asked in that order), and why not: one
// sentence, for the console and the debug log. The address may be the word
// DHCP. The dialogue, the boot partition's file and the static stage judge
// alike.
Outcome networkAnswerCanWork(const NetworkConfig& soFar, const std::string& key,
                             const std::string& word);

// The static address of `network`, or why it cannot work: the first fault
// networkAnswerCanWork finds, the settings taken in their order.
struct StaticAddressCheck {
  std::optional<StaticAddress> address;
  Outcome outcome;  // done when the address is there
};
StaticAddressCheck checkStaticAddress(const NetworkConfig& network);
