// SPDX-License-Identifier: MIT
// The player's device listing and the device names taken from it.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "player/device_listing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream listing(std::string(reinterpret_cast<const char*>(data), size));
  for (const std::string& line : readDeviceLines(listing)) {
    const std::string name = deviceName(line);
    if (name.find(' ') != std::string::npos || name.find('-') != std::string::npos)
      std::abort();
  }
  return 0;
}
