// SPDX-License-Identifier: MIT
#include "appliance/player_record.h"

#include <time.h>

#include <optional>
#include <sstream>

#include "util/decimal.h"
#include "util/read_text.h"

namespace {

// Turns the supervision's record into key=value lines and back, and supplies the boot clock its
// times are measured in. Writer and parser share these keys, so renaming one keeps them in step,
// but a record already written under the old key loses that field when read.
constexpr const char* kBirthsKey = "births=";
constexpr const char* kBornAtKey = "born=";
constexpr const char* kRunningKey = "running=";
constexpr const char* kLastEndKey = "last=";
constexpr const char* kQuickEndsKey = "quick=";
constexpr const char* kSaidKey = "said=";

// The record's numbers: counts and seconds since boot, never negative.
std::optional<long> recordNumber(const std::string& text) {
  // The bound of 2^40 keeps the cast below lossless where long has 64 bits.
  const std::optional<unsigned long long> n = parseWholeNumber(text, 0, 1ULL << 40);
  if (!n)
    return std::nullopt;
  return static_cast<long>(*n);
}

}  // namespace

std::string playerRecordText(const PlayerRecord& record) {
  std::string text = kBirthsKey + std::to_string(record.births) + "\n";
  text += kBornAtKey + std::to_string(record.bornAt) + "\n";
  text += kRunningKey + std::string(record.running ? "1" : "0") + "\n";
  // lastEnd goes in unescaped, so it must hold no line break: the parser would take the rest as a
  // separate line.
  text += kLastEndKey + record.lastEnd + "\n";
  text += kQuickEndsKey + std::to_string(record.quickEnds) + "\n";
  text += kSaidKey + std::string(record.said ? "1" : "0") + "\n";
  return text;
}

PlayerRecord parsePlayerRecord(const std::string& text) {
  PlayerRecord record;
  std::istringstream lines(text);
  std::string line;
  const auto value = [&line](const char* key) -> std::optional<std::string> {
    const std::string k = key;
    if (line.compare(0, k.size(), k) != 0)
      return std::nullopt;
    return line.substr(k.size());
  };
  while (std::getline(lines, line)) {
    // A later line with the same key overwrites an earlier one. births=abc gives 0, and
    // running=yes gives false, since only 1 counts as true.
    if (const auto v = value(kBirthsKey))
      record.births = recordNumber(*v).value_or(0);
    else if (const auto v = value(kBornAtKey))
      record.bornAt = recordNumber(*v).value_or(0);
    else if (const auto v = value(kRunningKey))
      record.running = *v == "1";
    else if (const auto v = value(kLastEndKey))
      record.lastEnd = *v;
    else if (const auto v = value(kQuickEndsKey))
      record.quickEnds = recordNumber(*v).value_or(0);
    else if (const auto v = value(kSaidKey))
      record.said = *v == "1";
  }
  return record;
}

PlayerRecord readPlayerRecord(const std::string& path) {
  const std::optional<std::string> text = readText(path);
  return text ? parsePlayerRecord(*text) : PlayerRecord{};
}

long bootSeconds() {
  // Zeroed first, so a failed clock read gives 0 rather than an indeterminate value.
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<long>(now.tv_sec);
}
