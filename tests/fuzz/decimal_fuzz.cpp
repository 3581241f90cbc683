// SPDX-License-Identifier: MIT
// The decimal conversion of the pid file's first line and of the priority.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/decimal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<int> value = parseLeadingInt(text);
  // Whatever converts must be what strtoll reads from the same text.
  if (value) {
    const long long expected = std::strtoll(text.c_str(), nullptr, 10);
    if (expected != *value)
      std::abort();
  }
  return 0;
}
