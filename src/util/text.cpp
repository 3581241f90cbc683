// SPDX-License-Identifier: MIT
#include "util/text.h"

#include <algorithm>
#include <sstream>

namespace {

bool isContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at `pos`, or 0 when the byte there
// does not begin one. Overlong forms, surrogates and code points beyond
// U+10FFFF are not valid.
size_t sequenceLength(const std::string& text, size_t pos) {
  const auto at = [&text](size_t i) {
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
  };
  const unsigned char lead = at(pos);
  if (lead < 0x80)
    return 1;
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0)
      low = 0xA0;
    if (lead == 0xED)
      high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0)
      low = 0x90;
    if (lead == 0xF4)
      high = 0x8F;
  } else {
    return 0;
  }
  if (at(pos + 1) < low || at(pos + 1) > high)
    return 0;
  for (size_t i = 2; i < length; ++i)
    if (!isContinuation(at(pos + i)))
      return 0;
  return length;
}

// The code point of the valid UTF-8 sequence of `length` bytes at `pos`.
char32_t codePoint(const std::string& text, size_t pos, size_t length) {
  const auto byte = [&text, pos](size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  if (length == 1)
    return byte(0);
  static constexpr unsigned char kLeadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
  char32_t point = byte(0) & kLeadBits[length];
  for (size_t i = 1; i < length; ++i)
    point = (point << 6) | (byte(i) & 0x3F);
  return point;
}

// True for a code point that must not reach the console as it is: a control
// character (C0, DEL, C1), or an invisible format control that changes the
// direction in which a terminal lays text out, so that a line could be made
// to read backwards or hide what follows: the marks LRM, RLM and ALM, the
// embeddings and overrides LRE to RLO with PDF, and the isolates LRI to PDI.
bool isControl(char32_t point) {
  return point < 0x20 || (point >= 0x7F && point <= 0x9F) || point == 0x061C || point == 0x200E ||
         point == 0x200F || (point >= 0x202A && point <= 0x202E) ||
         (point >= 0x2066 && point <= 0x2069);
}

}  // namespace

std::string withoutBlanks(const std::string& text) {
  std::string result = text;
  result.erase(std::remove(result.begin(), result.end(), ' '), result.end());
  return result;
}

std::string printableText(const std::string& text) {
  std::string shown;
  shown.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    const size_t length = sequenceLength(text, pos);
    if (length == 0 || isControl(codePoint(text, pos, length))) {
      shown += '?';
      pos += std::max<size_t>(length, 1);
    } else {
      shown.append(text, pos, length);
      pos += length;
    }
  }
  return shown;
}

bool hasUnprintable(const std::string& text) {
  return printableText(text) != text;
}

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos)
    return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string word;
  while (in >> word)
    words.push_back(word);
  return words;
}
