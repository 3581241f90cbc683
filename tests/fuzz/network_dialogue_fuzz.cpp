// SPDX-License-Identifier: MIT
// The network dialogue fed arbitrary console input. Whatever it stores must
// read back as the record it holds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "appliance/dotted_settings.h"
#include "fuzz_folder.h"
#include "network/network_dialogue.h"
#include "network/network_loader.h"
#include "util/dotted_address.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::ostringstream out;
  NetworkConfig network;
  network.configFile = fuzzFolder() + "/network.conf";
  std::remove(network.configFile.c_str());
  (void)askNetworkSettings(network, in, out);
  // The word DHCP ends the dialogue; every answer taken is usable.
  if (network.ip == kDhcpWord && !network.netmask.empty())
    std::abort();
  for (const std::string* value : {&network.netmask, &network.broadcast, &network.defaultRoute})
    if (!value->empty() && !isDottedAddress(*value))
      std::abort();

  std::ifstream file(network.configFile);
  if (!file)
    return 0;  // not every question was answered
  NetworkConfig loaded;
  readNetworkSettings(file, loaded);
  if (loaded.ip != network.ip || loaded.netmask != network.netmask ||
      loaded.broadcast != network.broadcast || loaded.defaultRoute != network.defaultRoute)
    std::abort();
  if (network.ip != kDhcpWord && !hasDottedSettings(network))
    std::abort();
  return 0;
}
