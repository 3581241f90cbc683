// SPDX-License-Identifier: MIT
#include "check/proc_text.h"

#include <sched.h>

#include <limits>

#include <sstream>

#include "common/decimal.h"

namespace {

// A whole field that is a non-negative decimal number of the int type.
std::optional<int> wholeNumber(const std::string& field) {
  const std::optional<unsigned long long> number =
      parseWholeNumber(field, 0, std::numeric_limits<int>::max());
  if (!number)
    return std::nullopt;
  return static_cast<int>(*number);
}

}  // namespace

std::optional<TaskStat> parseTaskStat(const std::string& line) {
  const size_t open = line.find('(');
  const size_t close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open)
    return std::nullopt;
  std::vector<std::string> fields;  // from the third field, the state, on
  std::istringstream rest(line.substr(close + 1));
  for (std::string field; rest >> field;)
    fields.push_back(field);
  const size_t kPriorityIndex = 40 - 3, kPolicyIndex = 41 - 3;
  if (fields.size() <= kPolicyIndex)
    return std::nullopt;
  const std::optional<int> priority = wholeNumber(fields[kPriorityIndex]);
  const std::optional<int> policy = wholeNumber(fields[kPolicyIndex]);
  if (!priority || !policy)
    return std::nullopt;
  return TaskStat{line.substr(open + 1, close - open - 1), *policy, *priority};
}

std::optional<TaskUsers> parseStatusUsers(const std::string& status) {
  std::istringstream lines(status);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Uid:", 0) != 0)
      continue;
    std::istringstream fields(line.substr(4));
    std::string real, effective;
    fields >> real >> effective;
    const std::optional<int> r = wholeNumber(real), e = wholeNumber(effective);
    if (!r || !e)
      return std::nullopt;
    return TaskUsers{static_cast<uid_t>(*r), static_cast<uid_t>(*e)};
  }
  return std::nullopt;
}

std::string policyName(int policy) {
  switch (policy) {
    case SCHED_OTHER: return "OTHER";
    case SCHED_FIFO: return "FIFO";
    case SCHED_RR: return "RR";
    case SCHED_BATCH: return "BATCH";
    case SCHED_IDLE: return "IDLE";
    case SCHED_DEADLINE: return "DEADLINE";
    default: return std::to_string(policy);
  }
}
