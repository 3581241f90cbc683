// SPDX-License-Identifier: MIT
#include "check/sched_waits.h"

#include <limits>
#include <sstream>

#include "util/decimal.h"

namespace {

// Turns the kernel's scheduler text into nanoseconds, and nanoseconds into milliseconds for
// display. Text of another shape gives nothing instead of a partial value, and waitText shows that
// as "unkept", so a missing count is not mistaken for a wait of 0.
constexpr unsigned long long kMax = std::numeric_limits<unsigned long long>::max();
constexpr unsigned long long kNsPerMs = 1000000;

// "<ms>.<six digits>" as ns.
std::optional<unsigned long long> millisecondsAsNs(const std::string& text) {
  const size_t point = text.find('.');
  // Exactly six digits make the fraction a plain count of ns: "12.345678" gives 12 * 1000000 +
  // 345678 = 12345678.
  if (point == std::string::npos || text.size() - point - 1 != 6)
    return std::nullopt;
  // The upper limit leaves room for the fraction, so the sum below cannot overflow.
  const std::optional<unsigned long long> whole =
      parseWholeNumber(text.substr(0, point), 0, kMax / kNsPerMs - 1);
  const std::optional<unsigned long long> part =
      parseWholeNumber(text.substr(point + 1), 0, kNsPerMs - 1);
  if (!whole || !part)
    return std::nullopt;
  return *whole * kNsPerMs + *part;
}

}  // namespace

std::optional<unsigned long long> parseTotalWait(const std::string& schedstat) {
  std::istringstream fields(schedstat);
  std::string onCpu, waiting, slices, more;
  if (!(fields >> onCpu >> waiting >> slices) || fields >> more)
    return std::nullopt;
  const std::optional<unsigned long long> ran = parseWholeNumber(onCpu, 0, kMax);
  const std::optional<unsigned long long> waited = parseWholeNumber(waiting, 0, kMax);
  const std::optional<unsigned long long> count = parseWholeNumber(slices, 0, kMax);
  // A thread that exists has run at least once.
  if (!ran || !waited || !count || *count == 0)
    return std::nullopt;
  return waited;
}

std::optional<unsigned long long> parseLongestWait(const std::string& sched) {
  std::istringstream lines(sched);
  for (std::string line; std::getline(lines, line);) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
      continue;
    std::istringstream keyWords(line.substr(0, colon)), valueWords(line.substr(colon + 1));
    std::string key, value, more;
    // The key must be the only word before the colon and match in full.
    if (!(keyWords >> key) || keyWords >> more ||
        (key != "wait_max" && key != "se.statistics.wait_max"))
      continue;
    // The first matching line decides: a malformed value ends the search.
    if (!(valueWords >> value) || valueWords >> more)
      return std::nullopt;
    return millisecondsAsNs(value);
  }
  return std::nullopt;
}

std::string waitText(const std::optional<unsigned long long>& ns) {
  if (!ns)
    return "unkept";
  // Rounds to the nearest microsecond: 12345678 ns become 12346, shown as "12.346ms".
  const unsigned long long micros = (*ns + 500) / 1000;
  std::string fraction = std::to_string(micros % 1000);
  // Zeros keep the places right: 1005 microseconds give "1.005ms", not "1.5ms".
  fraction.insert(0, 3 - fraction.size(), '0');
  return std::to_string(micros / 1000) + "." + fraction + "ms";
}
