// SPDX-License-Identifier: MIT
#include "util/decimal.h"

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

bool isDecimalDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

std::optional<unsigned long long> parseWholeNumber(const std::string& text, unsigned long long low,
                                                   unsigned long long high) {
  if (!isDecimalDigits(text))
    return std::nullopt;
  unsigned long long value = 0;
  for (char c : text) {
    const auto digit = static_cast<unsigned long long>(c - '0');
    // Past `high`, and so past the type, the number is refused at once.
    if (high < digit || value > (high - digit) / 10)
      return std::nullopt;
    value = value * 10 + digit;
  }
  if (value < low)
    return std::nullopt;
  return value;
}
