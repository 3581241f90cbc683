// SPDX-License-Identifier: MIT
#include "player/answer_rules.h"

#include <vector>

#include "util/decimal.h"
#include "util/dotted_address.h"
#include "util/text.h"

namespace {

// Checks typed answers by their form alone and changes nothing in them. Answers with several
// fields go through splitAt, which keeps empty parts, so each caller settles what an empty part
// means: isAlsaParams lets it stand, while isHostName refuses it. Numbers are limited in length
// before their digits are looked at.
bool isDigits(const std::string& text, size_t maxDigits) {
  return text.size() <= maxDigits && isDecimalDigits(text);
}

// A whole number from `low` to `high` with at most `maxDigits` digits.
bool isNumberIn(const std::string& text, size_t maxDigits, unsigned long long low,
                unsigned long long high) {
  return text.size() <= maxDigits && parseWholeNumber(text, low, high).has_value();
}

// There is at least one part in the result: "a::b" gives "a", "" and "b", and an empty text gives
// one empty part.
std::vector<std::string> splitAt(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    // At the last part end is npos, and the huge count that leaves makes substr take the rest of
    // the text.
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos)
      return parts;
    start = end + 1;
  }
}

bool isHostLabel(const std::string& label) {
  // Emptiness is tested first because front and back are undefined on an empty string.
  return !label.empty() && label.size() <= 63 && label.front() != '-' && label.back() != '-' &&
         label.find_first_not_of(
             "abcdefghijklmnopqrstuvwxyz"
             "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
             "0123456789-") == std::string::npos;
}

bool isHostName(const std::string& host) {
  // Digits and dots alone are an address, and must be a whole one.
  if (host.size() > 253 || host.find_first_not_of("0123456789.") == std::string::npos)
    return false;
  // A doubled or trailing dot yields an empty label, so "server." is refused.
  for (const std::string& label : splitAt(host, '.'))
    if (!isHostLabel(label))
      return false;
  return true;
}

}  // namespace

bool isPriority(const std::string& answer) {
  return isNumberIn(answer, 2, 1, 99);
}

bool isServerAddress(const std::string& answer) {
  const size_t colon = answer.find(':');
  // Without a colon, find returns npos and the host is the whole answer.
  const std::string host = answer.substr(0, colon);
  if (!isDottedAddress(host) && !isHostName(host))
    return false;
  return colon == std::string::npos || isNumberIn(answer.substr(colon + 1), 5, 1, 65535);
}

bool isAlsaParams(const std::string& answer) {
  const std::vector<std::string> parts = splitAt(answer, ':');
  // Each part is judged by the rule at its own index, so a fifth part would read past the end of
  // rules.
  if (parts.size() > 4)
    return false;
  const auto emptyOr = [](const std::string& part, bool (*accepts)(const std::string&)) {
    return part.empty() || accepts(part);
  };
  const auto isNumber = [](const std::string& part) { return isDigits(part, 9); };
  const auto isFormat = [](const std::string& part) {
    return part == "16" || part == "24" || part == "24_3" || part == "32";
  };
  const auto isMmap = [](const std::string& part) { return part == "0" || part == "1"; };
  // The order is that of the parts. The lambdas capture nothing, which lets them convert to plain
  // function pointers. "80:4::1" passes: two numbers, an empty format, then mmap 1.
  bool (*const rules[])(const std::string&) = {isNumber, isNumber, isFormat, isMmap};
  for (size_t i = 0; i < parts.size(); ++i)
    if (!emptyOr(parts[i], rules[i]))
      return false;
  return true;
}

bool isBufferSizes(const std::string& answer) {
  const std::vector<std::string> parts = splitAt(answer, ':');
  // The count is tested first, so parts[1] is not read when the answer has no colon. Seven digits
  // are just enough for 1048576.
  return parts.size() == 2 && isNumberIn(parts[0], 7, 1, kMaxBufferKilobytes) &&
         isNumberIn(parts[1], 7, 1, kMaxBufferKilobytes);
}

bool isAdditionalOptions(const std::string& answer) {
  return answer.size() <= kMaxAdditionalOptions && !hasUnprintable(answer);
}

bool isPlayerName(const std::string& answer) {
  return !answer.empty() && answer.size() <= kMaxPlayerName && answer.front() != '-' &&
         answer.find_first_not_of(
             "abcdefghijklmnopqrstuvwxyz"
             "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
             "0123456789-_.") == std::string::npos;
}
