// SPDX-License-Identifier: MIT
#include "common/decimal.h"

#include <cctype>
#include <cstdint>
#include <limits>

std::optional<int> parseLeadingInt(const std::string& text) {
  size_t pos = 0;
  while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
    ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  const size_t firstDigit = pos;
  // Accumulate in 64 bits and stop as soon as the value leaves the 32-bit
  // range, so that arbitrarily long digit runs cannot overflow.
  const int64_t limit = negative ? -static_cast<int64_t>(std::numeric_limits<int>::min())
                                 : std::numeric_limits<int>::max();
  int64_t value = 0;
  for (; pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])); ++pos) {
    value = value * 10 + (text[pos] - '0');
    if (value > limit)
      return std::nullopt;
  }
  if (pos == firstDigit)
    return std::nullopt;
  return static_cast<int>(negative ? -value : value);
}
