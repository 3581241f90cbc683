// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

// Reads a signed 32-bit decimal number from the start of `text`: leading white
// space is skipped, one optional sign is taken, then the digits up to the
// first non-digit; whatever follows is ignored. Returns nothing when there are
// no digits or the value does not fit in a signed 32-bit integer.
std::optional<int> parseLeadingInt(const std::string& text);
