// SPDX-License-Identifier: MIT
#include "start/player_birth.h"

#include <gtest/gtest.h>

// Feeds priority texts through playerTuning into playerBirth: a number from 1 to 99 is kept,
// leading blanks allowed, and anything else leaves the priority empty. The account and the
// locked-memory limit must come through whatever the priority text is.
TEST(PlayerBirthTest, OnlyAPriorityFrom1To99IsTakenOn) {
  const struct {
    const char* priority;
    std::optional<int> taken;
  } cases[] = {
      {"45", 45},
      {" 45", 45},
      {"1", 1},
      {"99", 99},
      {"0", std::nullopt},
      {"100", std::nullopt},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"-45", std::nullopt},
  };
  const PlayerAccount account{"squeezelite", 107, 29, {29}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.priority);
    PlayerConfig config;
    config.priority = c.priority;
    config.buffer = "4096:3072";
    const PlayerBirth birth = playerBirth(account, playerTuning(config));
    EXPECT_EQ(birth.priority, c.taken);
    EXPECT_EQ(birth.account.uid, 107u);
    EXPECT_EQ(birth.memlockBytes, playerMemlockBytes("4096:3072"));
  }
}
