// SPDX-License-Identifier: MIT
// The lenient settings-line reader that both settings loaders use.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "util/settings_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string ip, netmask, broadcast, route;
  std::istringstream in(text);
  applySettingLines(in, {{"IP", &ip},
                         {"Netmask", &netmask},
                         {"Broadcast", &broadcast},
                         {"DefaultRoute", &route}});
  // A value is always a piece of one line of the input.
  for (const std::string* value : {&ip, &netmask, &broadcast, &route})
    if (value->find('\n') != std::string::npos || text.find(*value) == std::string::npos)
      std::abort();
  return 0;
}
