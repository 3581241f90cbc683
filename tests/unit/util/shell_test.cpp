// SPDX-License-Identifier: MIT
#include "util/shell.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>

namespace {

struct Report {
  int number = 0;
  bool flag = false;
};

}  // namespace

TEST(PreparedShellTest, TheChildsReportReachesTheCallerWhetherTheShellRunsOrNot) {
  for (bool shellRuns : {true, false}) {
    SCOPED_TRACE(shellRuns);
    const PreparedRun<Report> run = runPreparedShell<Report>("exit 0", [shellRuns](Report& report) {
      report = {42, true};
      return shellRuns;
    });
    EXPECT_TRUE(run.made.done) << run.made.reason;
    ASSERT_TRUE(run.report.has_value());
    EXPECT_EQ(run.report->number, 42);
    EXPECT_TRUE(run.report->flag);
  }
}

TEST(PreparedShellTest, AChildThatEndsBeforeItsReportReportsNothing) {
  const PreparedRun<Report> run =
      runPreparedShell<Report>("exit 0", [](Report&) -> bool { _exit(3); });
  EXPECT_TRUE(run.made.done) << run.made.reason;
  EXPECT_FALSE(run.report.has_value());
}

// A bounded command ends as runShellWithOutput's does when it ends in time;
// at its limit it is ended with everything it started; a process it left
// holding the output does not keep the caller waiting.
TEST(BoundedShellTest, EndsInTimeOrIsEndedAtItsLimit) {
  const struct {
    const char* command;
    bool done;
    const char* reason;
    const char* output;
    double most;  // seconds
  } cases[] = {
      {"echo out; echo err >&2", true, "", "out\n", 5},
      {"echo said; exit 4", false, "exit status 4", "said\n", 5},
      {"echo first; sleep 100; echo never", false, "no end after 1 s, ended", "first\n", 5},
      {"sleep 3 & echo left", true, "", "left\n", 5},
      {"read line; echo \"[$line]\"", true, "", "[]\n", 5},  // no console input
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const auto start = std::chrono::steady_clock::now();
    const ShellRun run = runShellBounded(c.command, 1);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.outcome.done, c.done);
    EXPECT_EQ(run.outcome.reason, c.reason);
    EXPECT_EQ(run.output, c.output);
    EXPECT_LT(took.count(), c.most);
  }
}
