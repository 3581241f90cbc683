// SPDX-License-Identifier: MIT
#include "util/status_users.h"

#include <limits>
#include <sstream>

#include "util/decimal.h"

namespace {

// A whole field that is a non-negative decimal number of the int type.
std::optional<int> wholeNumber(const std::string& field) {
  const std::optional<unsigned long long> number =
      parseWholeNumber(field, 0, std::numeric_limits<int>::max());
  if (!number)
    return std::nullopt;
  // The bounds given above keep this cast within int.
  return static_cast<int>(*number);
}

}  // namespace

std::optional<TaskUsers> parseStatusUsers(const std::string& status) {
  std::istringstream lines(status);
  for (std::string line; std::getline(lines, line);) {
    // With position 0, rfind matches only at the start of the line.
    if (line.rfind("Uid:", 0) != 0)
      continue;
    std::istringstream fields(line.substr(4));
    std::string real, effective;
    // "Uid:\t1000\t0\t0\t0" gives real "1000" and effective "0"; a missing id stays empty.
    fields >> real >> effective;
    const std::optional<int> r = wholeNumber(real), e = wholeNumber(effective);
    // The first Uid line decides: when one of its two ids is unusable, no later line is tried.
    if (!r || !e)
      return std::nullopt;
    return TaskUsers{static_cast<uid_t>(*r), static_cast<uid_t>(*e)};
  }
  return std::nullopt;
}
