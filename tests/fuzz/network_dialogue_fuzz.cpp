// The network dialogue fed arbitrary console input. The answers go to a
// settings file that is /dev/null here.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "network/network_dialogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::ostringstream out;
  NetworkConfig network;
  network.configFile = "/dev/null";
  askNetworkSettings(network, in, out);
  // The word DHCP ends the dialogue; an answer is always one word.
  if (network.ip == kDhcpWord && !network.netmask.empty())
    std::abort();
  for (const std::string* value : {&network.ip, &network.netmask, &network.broadcast,
                                   &network.defaultRoute})
    if (value->find_first_of(" \t\n") != std::string::npos)
      std::abort();
  return 0;
}
