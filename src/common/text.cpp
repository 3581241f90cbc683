#include "common/text.h"

#include <algorithm>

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

// True for a sequence that stands for a control character: C0, DEL or C1.
bool isControl(const std::string& text, size_t pos, size_t length) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (length == 1)
    return lead < 0x20 || lead == 0x7F;
  return length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[pos + 1]) <= 0x9F;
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
    if (length == 0 || isControl(text, pos, length)) {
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
