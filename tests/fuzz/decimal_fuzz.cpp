// SPDX-License-Identifier: MIT
// The decimal conversions: the leading number of the pid line and the
// priority, and the whole numbers of /proc's fields and of the answers.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "util/decimal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<int> value = parseLeadingInt(text);
  // Whatever converts must be what strtoll reads from the same text.
  if (value) {
    const long long expected = std::strtoll(text.c_str(), nullptr, 10);
    if (expected != *value)
      std::abort();
  }
  // A whole number is all of the text, and writes back to the same digits
  // but for leading zeros.
  if (const std::optional<unsigned long long> whole = parseWholeNumber(text, 0, ~0ULL)) {
    const size_t zeros = std::min(text.find_first_not_of('0'), text.size() - 1);
    if (std::to_string(*whole) != text.substr(zeros))
      std::abort();
  }
  return 0;
}
