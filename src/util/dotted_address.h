// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Addresses as the settings hold them: the network questions, the player's
// server answer, the static address script and the network managers.

// True when `text` is exactly four groups of one to three decimal digits
// joined by single dots, each group at most 255 and without a leading zero
// ("0" itself is a group; "010" is not: some tools read it as octal, 8),
// with nothing before, between or after them.
bool isDottedAddress(const std::string& text);

// True when `text` would be a dotted address but for a group with a leading
// zero, such as 192.168.001.010.
bool hasLeadingZeroGroup(const std::string& text);

// The 32 bits of a dotted address, its first group the highest byte;
// nothing when `text` is no dotted address.
std::optional<uint32_t> dottedValue(const std::string& text);

// The length of the prefix that the dotted `netmask` stands for (24 for
// 255.255.255.0); nothing when it is no dotted address or its one bits are
// not all leading. The one place a prefix is worked out.
std::optional<int> prefixLength(const std::string& netmask);

// The netmask of a prefix of `prefix` (0 to 32) one bits.
uint32_t netmaskOf(int prefix);
