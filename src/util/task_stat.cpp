// SPDX-License-Identifier: MIT
#include "util/task_stat.h"

#include <limits>
#include <sstream>
#include <vector>

#include "util/decimal.h"

// Splits a stat line at its outermost parentheses, takes the name from between them, and converts
// three of the blank-separated fields after them; a missing or unusable one gives no result.
std::optional<TaskStat> parseTaskStat(const std::string& line) {
  const size_t open = line.find('(');
  const size_t close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open)
    return std::nullopt;
  std::vector<std::string> fields;  // from the third field, the state, on
  std::istringstream rest(line.substr(close + 1));
  for (std::string field; rest >> field;)
    fields.push_back(field);
  // Fields count from 1 and the list starts at the third, so flags sit at 6, priority at 37 and
  // policy at 38.
  const size_t kFlagsIndex = 9 - 3, kPriorityIndex = 40 - 3, kPolicyIndex = 41 - 3;
  // Policy has the highest index, so this check covers all three.
  if (fields.size() <= kPolicyIndex)
    return std::nullopt;
  const unsigned long long kMostInt = std::numeric_limits<int>::max();
  const std::optional<unsigned long long> priority =
      parseWholeNumber(fields[kPriorityIndex], 0, kMostInt);
  const std::optional<unsigned long long> policy =
      parseWholeNumber(fields[kPolicyIndex], 0, kMostInt);
  const std::optional<unsigned long long> flags =
      parseWholeNumber(fields[kFlagsIndex], 0, std::numeric_limits<unsigned long long>::max());
  if (!priority || !policy || !flags)
    return std::nullopt;
  // In "7 (a (b) c) S", open is 2 and close is 10, so the name is the 7 characters "a (b) c".
  return TaskStat{line.substr(open + 1, close - open - 1), static_cast<int>(*policy),
                  static_cast<int>(*priority), *flags};
}
