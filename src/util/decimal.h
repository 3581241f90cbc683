// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

// Reads a signed 32-bit decimal number from the start of `text`: leading white
// space is skipped, one optional sign is taken, then the digits up to the
// first non-digit; whatever follows is ignored. Returns nothing when there are
// no digits or the value does not fit in a signed 32-bit integer.
std::optional<int> parseLeadingInt(const std::string& text);

// True when `text` is one or more decimal digits and nothing else.
bool isDecimalDigits(const std::string& text);

// The whole decimal number that `text` is, from `low` to `high`: digits alone,
// with no sign, blank or anything else before or after them (leading zeros
// allowed). Nothing for any other text, however many digits it has.
std::optional<unsigned long long> parseWholeNumber(const std::string& text, unsigned long long low,
                                                   unsigned long long high);
