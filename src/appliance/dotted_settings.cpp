// SPDX-License-Identifier: MIT
#include "appliance/dotted_settings.h"

#include "util/dotted_address.h"

// The checks stop at the first value isDottedAddress turns down, so one bad value refuses all
// four.
bool hasDottedSettings(const NetworkConfig& network) {
  return isDottedAddress(network.ip) && isDottedAddress(network.netmask) &&
         isDottedAddress(network.broadcast) && isDottedAddress(network.defaultRoute);
}
