// SPDX-License-Identifier: MIT
#include "util/dotted_address.h"

namespace {

// The netmask of a prefix of `prefix` one bits.
uint32_t maskOf(int prefix) {
  return prefix == 0 ? 0 : ~uint32_t{0} << (32 - prefix);
}

// The 32 bits of four dotted groups; `zeros` allows groups with a leading
// zero.
std::optional<uint32_t> groupsValue(const std::string& text, bool zeros) {
  uint32_t bits = 0;
  int groups = 0;
  size_t pos = 0;
  while (true) {
    const size_t begin = pos;
    int value = 0;
    // A fourth digit already fails the group; stopping there keeps value small.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - begin < 4) {
      value = value * 10 + (text[pos] - '0');
      ++pos;
    }
    const size_t digits = pos - begin;
    if (digits == 0 || digits > 3 || value > 255 || (!zeros && digits > 1 && text[begin] == '0'))
      return std::nullopt;
    bits = (bits << 8) | static_cast<uint32_t>(value);
    ++groups;
    if (pos == text.size())
      return groups == 4 ? std::optional<uint32_t>(bits) : std::nullopt;
    if (text[pos] != '.' || groups == 4)
      return std::nullopt;
    ++pos;
  }
}

}  // namespace

std::optional<uint32_t> dottedValue(const std::string& text) {
  return groupsValue(text, false);
}

bool hasLeadingZeroGroup(const std::string& text) {
  return !dottedValue(text) && groupsValue(text, true);
}

uint32_t netmaskOf(int prefix) {
  return maskOf(prefix);
}

bool isDottedAddress(const std::string& text) {
  return dottedValue(text).has_value();
}

std::optional<int> prefixLength(const std::string& netmask) {
  const std::optional<uint32_t> bits = dottedValue(netmask);
  if (!bits)
    return std::nullopt;
  int length = 0;
  while (length < 32 && (*bits & (uint32_t{1} << (31 - length))) != 0)
    ++length;
  // Every bit after the leading ones must be zero.
  if (*bits != maskOf(length))
    return std::nullopt;
  return length;
}
