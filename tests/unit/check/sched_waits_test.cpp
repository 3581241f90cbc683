// SPDX-License-Identifier: MIT
#include "check/sched_waits.h"

#include <gtest/gtest.h>

#include "files.h"

namespace {

// Checks the two parsers of a thread's scheduler statistics and the text made from their results.
// Both parsers return nanoseconds, or nothing when the text lacks a usable value. Captured kernel
// output is loaded through fixture, and short literals cover malformed and boundary forms.
std::string fixture(const std::string& name) {
  return readFile(std::string(FIXTURES_DIR) + "/" + name);
}

}  // namespace

// Exactly three unsigned numbers are required. A thread that ran once without waiting gives a real
// 0, while three zeros give nothing. The largest 64-bit value is accepted, and one more is refused
// instead of wrapping round.
TEST(SchedWaitsTest, TheTotalIsTheSecondFieldOfAThreadThatHasRun) {
  const struct {
    std::string text;
    std::optional<unsigned long long> waited;
  } cases[] = {
      {fixture("proc-task-schedstat.txt"), 64576},
      {fixture("proc-task-schedstat-fifo-output-thread.txt"), 1091111},
      {"565764 0 1\n", 0},
      {"18446744073709551615 18446744073709551615 3", 18446744073709551615ULL},
      {"0 0 0\n", std::nullopt},  // a kernel that keeps no statistics
      {"565764 77246\n", std::nullopt},
      {"565764 77246 1 9\n", std::nullopt},
      {"565764 -77246 1\n", std::nullopt},
      {"565764 7x 1\n", std::nullopt},
      {"565764 18446744073709551616 1\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseTotalWait(c.text), c.waited);
  }
}

// The value needs six decimals, which makes the step to nanoseconds exact: 3.214590 ms is 3214590.
// The older key with its se.statistics prefix is accepted too.
TEST(SchedWaitsTest, TheLongestIsWaitMaxInMillisecondsWhereTheKernelWritesIt) {
  const std::string withoutSchedstats = fixture("proc-task-sched-no-schedstats.txt");
  const struct {
    std::string what;
    std::string text;
    std::optional<unsigned long long> longest;
  } cases[] = {
      {"schedstats off", withoutSchedstats, std::nullopt},
      {"Linux 6.1, schedstats on", fixture("proc-task-sched-fifo-output-thread.txt"), 11653681805},
      {"Linux 5.19 on",
       withoutSchedstats + "wait_max                                     :         3.214590\n",
       3214590},
      {"before Linux 5.19", "se.statistics.wait_max                       :         0.000007\n", 7},
      {"no fraction", "wait_max                                     :         3\n", std::nullopt},
      {"a short fraction", "wait_max     :         3.21\n", std::nullopt},
      {"negative", "wait_max     :        -3.214590\n", std::nullopt},
      {"another key ending alike", "se.wait_max_x :         3.214590\n", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(parseLongestWait(c.text), c.longest);
  }
}

// Rounding goes to the nearest microsecond, so 499 ns shows as 0.000ms and 500 ns as 0.001ms. A
// missing value stays distinct from zero.
TEST(SchedWaitsTest, AWaitIsShownInMillisecondsOrAsUnkept) {
  const struct {
    std::optional<unsigned long long> ns;
    const char* text;
  } cases[] = {
      {0, "0.000ms"},           {499, "0.000ms"},       {500, "0.001ms"},
      {3214590, "3.215ms"},     {73905000, "73.905ms"}, {1234567890123, "1234567.890ms"},
      {std::nullopt, "unkept"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(waitText(c.ns), c.text);
  }
}
