// The first-run player dialogue fed arbitrary console input and an arbitrary
// device listing: the input up to its first NUL byte is the listing, the rest
// what the operator types. The answers go to a settings file that is
// /dev/null here.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "player/device_listing.h"
#include "player/first_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const size_t split = text.find('\0');
  std::istringstream listing(text.substr(0, split));
  std::istringstream in(split == std::string::npos ? "" : text.substr(split + 1));
  std::ostringstream out;
  Config config;
  config.configFile = "/dev/null";
  askPlayerSettings(readDeviceLines(listing), in, out, config);
  // Defaults fill every empty answer that has one.
  if (config.alsaParams.empty() || config.buffer.empty() || config.priority.empty() ||
      config.playerName != "Tonewell" || config.output.find(' ') != std::string::npos)
    std::abort();
  return 0;
}
