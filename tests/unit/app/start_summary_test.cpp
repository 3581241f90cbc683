// SPDX-License-Identifier: MIT
#include "app/start_summary.h"

#include <gtest/gtest.h>

// Compares the one-line summary of a start with the facts it is built from, one table row for each
// outcome: a later start, or a first one settled by file, console or defaults.
TEST(StartSummaryTest, EachWayAStartCanGoIsToldApart) {
  const std::string file = "/boot/firmware/tonewell.txt";
  // Where the defaults are used, the summary already ends in "nothing stored", so a false last
  // fact adds no "; settings not stored".
  const struct {
    StartFacts facts;
    std::string summary;
  } cases[] = {
      {{false, "", false, false, true}, "later start, from the stored settings"},
      {{true, file, false, false, true}, "first start, from " + file},
      {{true, file, false, false, false}, "first start, from " + file + "; settings not stored"},
      {{true, file, true, false, false},
       "first start, " + file + " refused (why: " + file + ".error); the defaults, nothing stored"},
      {{true, "", false, true, false},
       "first start, nobody answered on the console; the defaults, nothing stored"},
      {{true, "", false, false, true}, "first start, answered on the console"},
      {{true, "", false, false, false},
       "first start, answered on the console; settings not stored"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.summary);
    EXPECT_EQ(startSummary(c.facts), c.summary);
  }
}
