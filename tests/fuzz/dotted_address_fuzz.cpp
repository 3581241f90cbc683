// SPDX-License-Identifier: MIT
// The check that decides which values may reach the static address script.
#include <arpa/inet.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "util/dotted_address.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (!isDottedAddress(text))
    return 0;
  // An accepted value is digits and dots only, so it is one harmless word in
  // the script, and means a real IPv4 address once leading zeros are dropped.
  if (text.find_first_not_of("0123456789.") != std::string::npos)
    std::abort();
  std::string canonical;
  size_t start = 0;
  for (int group = 0; group < 4; ++group) {
    const size_t end = text.find('.', start);
    const std::string digits = text.substr(start, end - start);
    canonical += std::to_string(std::stoi(digits)) + (group < 3 ? "." : "");
    start = end + 1;
  }
  in_addr address{};
  if (inet_pton(AF_INET, canonical.c_str(), &address) != 1)
    std::abort();
  return 0;
}
