// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// How often `piece` occurs in `text`, overlapping occurrences included.
inline size_t occurrences(const std::string& text, const std::string& piece) {
  size_t found = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++found;
  return found;
}
