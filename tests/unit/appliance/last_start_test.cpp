// SPDX-License-Identifier: MIT
#include "appliance/last_start.h"

#include <gtest/gtest.h>

// Writes a start's record as text with lastStartText() and reads it back with lastStartLine(),
// which compares the record's boot id with the current one to word the ending. Times are seconds
// since 1970, shown in UTC.
TEST(LastStartTest, TheRecordReadsBackAsOneLineThatTellsThisBootFromAnEarlierOne) {
  const std::string record = lastStartText("first start, from /boot/firmware/tonewell.txt",
                                           PlayerHandover::started, 1798897226, "b-1");
  EXPECT_EQ(record,
            "Start=first start, from /boot/firmware/tonewell.txt\nPlayer=started\n"
            "At=2027-01-02 13:40:26 UTC\nBoot=b-1\n");
  // Two empty boot ids are equal, yet count as an earlier boot, since nothing proves they are the
  // same. In the last case only the escape character becomes "?", and the keys the record lacks
  // leave their places in the line empty.
  const struct {
    const char* situation;
    std::string text;
    std::string bootId;
    std::string line;
  } cases[] = {
      {"this boot", record, "b-1",
       "Last start: first start, from /boot/firmware/tonewell.txt; player started; 2027-01-02 "
       "13:40:26 UTC (this boot)"},
      {"an earlier boot", record, "b-2",
       "Last start: first start, from /boot/firmware/tonewell.txt; player started; 2027-01-02 "
       "13:40:26 UTC (an earlier boot)"},
      {"no boot id to compare", lastStartText("later start", PlayerHandover::failed, 0, ""), "",
       "Last start: later start; player failed; 1970-01-01 00:00:00 UTC (an earlier boot)"},
      {"left to the supervisor", lastStartText("later start", PlayerHandover::supervised, 0, "b-1"),
       "b-1",
       "Last start: later start; player left to its supervisor; 1970-01-01 00:00:00 UTC (this boot)"},
      {"none", "", "b-1", "Last start: none recorded"},
      {"control characters never reach the terminal", "Start=\x1b[2Jx\n", "",
       "Last start: ?[2Jx; player ;  (an earlier boot)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.situation);
    EXPECT_EQ(lastStartLine(c.text, c.bootId), c.line);
  }
}
