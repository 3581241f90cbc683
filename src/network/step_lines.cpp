// SPDX-License-Identifier: MIT
#include "network/step_lines.h"

// Folds error text into one line; the separator waits for the next kept character, so blank lines
// and a final line feed add none.
std::string stepMessage(const std::string& errors) {
  std::string message;
  bool lineStart = true;
  for (const char c : errors) {
    if (c == '\n') {
      lineStart = true;
      continue;
    }
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      continue;
    if (lineStart && !message.empty())
      message += "; ";
    lineStart = false;
    message += c;
  }
  return message.empty() ? kNoStepMessage : message;
}
