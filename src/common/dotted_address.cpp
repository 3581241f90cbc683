// SPDX-License-Identifier: MIT
#include "common/dotted_address.h"

// Checks addresses as text in one scan: each round reads a run of digits, judges it as a group,
// then needs either the end of the text or a dot that leads to the next round.
bool isDottedAddress(const std::string& text) {
  int groups = 0;
  size_t pos = 0;
  while (true) {
    int digits = 0;
    int value = 0;
    // A fourth digit already fails the group; stopping there keeps value small.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 4) {
      value = value * 10 + (text[pos] - '0');
      ++digits;
      ++pos;
    }
    if (digits == 0 || digits > 3 || value > 255)
      return false;
    ++groups;
    if (pos == text.size())
      return groups == 4;
    // "1.2.3.4." fails here on the dot after its fourth group; "1.2.3." gets past and fails in the
    // next round, which finds no digits.
    if (text[pos] != '.' || groups == 4)
      return false;
    ++pos;
  }
}

bool hasDottedSettings(const NetworkConfig& network) {
  return isDottedAddress(network.ip) && isDottedAddress(network.netmask) &&
         isDottedAddress(network.broadcast) && isDottedAddress(network.defaultRoute);
}
