// SPDX-License-Identifier: MIT
#include "appliance/player_record.h"

#include <gtest/gtest.h>

TEST(PlayerRecordTest, TheRecordReadsBackAsWritten) {
  const PlayerRecord records[] = {
      {},
      {3, 5000, true, "killed by signal 9 (SIGKILL)", 0, false},
      {12, 40, false, "exit status 1", 7, true},
  };
  for (const PlayerRecord& record : records) {
    SCOPED_TRACE(playerRecordText(record));
    const PlayerRecord back = parsePlayerRecord(playerRecordText(record));
    EXPECT_EQ(back.births, record.births);
    EXPECT_EQ(back.bornAt, record.bornAt);
    EXPECT_EQ(back.running, record.running);
    EXPECT_EQ(back.lastEnd, record.lastEnd);
    EXPECT_EQ(back.quickEnds, record.quickEnds);
    EXPECT_EQ(back.said, record.said);
  }
  EXPECT_EQ(playerRecordText(records[1]),
            "births=3\nborn=5000\nrunning=1\nlast=killed by signal 9 (SIGKILL)\nquick=0\nsaid=0\n");
}

// A number that is no count (a sign, a blank, letters, too many digits) is
// taken as a fresh record has it; unknown lines are ignored.
TEST(PlayerRecordTest, WhatIsNoCountCountsAsNothing) {
  const PlayerRecord record = parsePlayerRecord(
      "births=-3\nborn= 40\nquick=7x\nnoise\nsaid=yes\nrunning=1\n"
      "births2=9\nquick=99999999999999999999\n");
  EXPECT_EQ(record.births, 0);
  EXPECT_EQ(record.bornAt, 0);
  EXPECT_EQ(record.quickEnds, 0);
  EXPECT_FALSE(record.said);
  EXPECT_TRUE(record.running);
  EXPECT_EQ(readPlayerRecord("/nonexistent/tonewell/player").births, 0);
}
