// SPDX-License-Identifier: MIT
#include "start/birth_report.h"

#include <gtest/gtest.h>

#include "start/launch.h"

// Runs birthReportLines over a table of prepared runs and compares the whole list of lines, so
// wording, order and count all matter. Each run pairs a failure, left empty unless no child was
// made, with an optional report. A missing report without a failure is expected to read like an
// account not taken.
TEST(BirthReportTest, TheBirthReportGivesItsDebugLinesInOrder) {
  const BirthReport all{true, true, true, true};
  // The last flag stays true, since an untaken account would replace the three other lines.
  BirthReport none{false, false, false, true};
  BirthReport bounding = none;
  bounding.rtprioRaised = bounding.memlockRaised = true;
  BirthReport notTaken = none;
  notTaken.accountTaken = false;
  const struct {
    const char* what;
    PreparedRun<BirthReport> run;
    std::vector<std::string> lines;
  } cases[] = {
      {"everything done", {{}, all}, {}},
      {"nothing raised or emptied",
       {{}, none},
       {kRtprioNotRaisedLine, kMemlockNotRaisedLine, kBoundingNotEmptiedLine}},
      {"the bounding set alone", {{}, bounding}, {kBoundingNotEmptiedLine}},
      {"the account not taken: that line alone", {{}, notTaken}, {kAccountNotTakenLine}},
      {"the child ended before its report", {{}, std::nullopt}, {kAccountNotTakenLine}},
      {"no child",
       {failedBecause("fork: Resource temporarily unavailable"), std::nullopt},
       {std::string(kChildNotMadeLine) + "fork: Resource temporarily unavailable"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(birthReportLines(c.run), c.lines);
  }
}
