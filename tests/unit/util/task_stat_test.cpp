// SPDX-License-Identifier: MIT
#include "util/task_stat.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <optional>
#include <string>

namespace {

// A stat line of a thread with the given name, real-time priority and policy.
std::string statLine(const std::string& name, const std::string& priority,
                     const std::string& policy) {
  // Fields 1 to 9, with the name in brackets as field 2.
  std::string line = "812 (" + name + ") S 1 812 812 0 -1 4194624";
  // Thirty zeros fill fields 10 to 39, which puts the priority in field 40 and the policy in field
  // 41; one zero more or less would shift both.
  for (int field = 10; field <= 39; ++field)
    line += " 0";
  return line + " " + priority + " " + policy + " 0 0 0 0 0 0 0 0 0 0 0";
}

}  // namespace

// The name runs to the last closing bracket, so "a) (b c" comes back whole, and an empty name is
// still a name. A priority that is a word, a negative policy or a line that ends early gives no
// value.
TEST(TaskStatTest, NamePriorityAndPolicyAreRead) {
  const struct {
    std::string line;
    std::optional<TaskStat> stat;
  } cases[] = {
      {statLine("squeezelite", "45", "2"), TaskStat{"squeezelite", SCHED_RR, 45}},
      {statLine("output", "10", "1"), TaskStat{"output", SCHED_FIFO, 10}},
      {statLine("a) (b c", "0", "0"), TaskStat{"a) (b c", SCHED_OTHER, 0}},
      {statLine("", "0", "0"), TaskStat{"", SCHED_OTHER, 0}},
      {statLine("x", "high", "2"), std::nullopt},
      {statLine("x", "45", "-2"), std::nullopt},
      {"812 (squeezelite) S 1 812", std::nullopt},
      {"812 squeezelite S", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::optional<TaskStat> stat = parseTaskStat(c.line);
    // An assertion that ends the test here, because the comparisons below dereference both
    // optionals.
    ASSERT_EQ(stat.has_value(), c.stat.has_value());
    if (stat) {
      EXPECT_EQ(stat->name, c.stat->name);
      EXPECT_EQ(stat->policy, c.stat->policy);
      EXPECT_EQ(stat->priority, c.stat->priority);
    }
  }
}
