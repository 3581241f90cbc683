// SPDX-License-Identifier: MIT
#include "appliance/player_lookup.h"

#include <gtest/gtest.h>

// Checks the text of the pgrep command built for a user id, and how a line of text becomes the
// player's pid or none at all.
TEST(PlayerLookupTest, LookupNamesTheAccountByNumberForRealAndEffectiveUser) {
  EXPECT_EQ(playerLookupCommand(0), "pgrep -x -U 0 -u 0 squeezelite");
  EXPECT_EQ(playerLookupCommand(107), "pgrep -x -U 107 -u 107 squeezelite");
}

TEST(PlayerLookupTest, PlayerPidIsTheLeadingPositiveNumberOfTheFirstLine) {
  // 2147483647 is the largest 32-bit pid_t; one more must give no pid, not a wrapped number.
  const struct {
    const char* line;
    std::optional<pid_t> pid;
  } cases[] = {
      {"4242", 4242},
      {"  4242", 4242},
      {"4242 and more", 4242},
      {"+17", 17},
      {"1", 1},
      {"2147483647", 2147483647},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"0", std::nullopt},
      {"-5", std::nullopt},
      {"2147483648", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(playerPid(c.line), c.pid);
  }
}
