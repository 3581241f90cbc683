// SPDX-License-Identifier: MIT
#include "common/shell.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Checks that what the child fills in before the shell starts reaches the caller, and that a child
// ending early leaves no report.
struct Report {
  int number = 0;
  bool flag = false;
};

}  // namespace

TEST(PreparedShellTest, TheChildsReportReachesTheCallerWhetherTheShellRunsOrNot) {
  for (bool shellRuns : {true, false}) {
    SCOPED_TRACE(shellRuns);
    // The returned value decides whether the shell runs; the report must arrive either way.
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
