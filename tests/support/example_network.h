// SPDX-License-Identifier: MIT
#pragma once

#include "appliance/config.h"

// The static address the network tests apply: the example an owner's notes
// give, one address on a /24 with its gateway.
inline NetworkConfig exampleNetwork() {
  NetworkConfig network;
  network.ip = "192.168.1.20";
  network.netmask = "255.255.255.0";
  network.broadcast = "192.168.1.255";
  network.defaultRoute = "192.168.1.1";
  return network;
}
