// SPDX-License-Identifier: MIT
#include "start/player_birth.h"

#include <gtest/gtest.h>

TEST(PlayerBirthTest, MemlockCoversTheBaseAndBothBuffers) {
  const struct {
    const char* buffer;
    rlim_t kilobytes;
  } cases[] = {
      {"4096:3072", 4096 + 3072}, {"500:200", 500 + 200}, {"", 2048 + 3446},
      {"8192", 8192 + 3446},      {":8192", 2048 + 8192}, {"big:-5", 2048 + 3446},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.buffer);
    EXPECT_EQ(playerMemlockBytes(c.buffer), kPlayerLockedBaseBytes + c.kilobytes * 1024);
  }
}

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
    const PlayerBirth birth = playerBirth(account, c.priority, "4096:3072");
    EXPECT_EQ(birth.priority, c.taken);
    EXPECT_EQ(birth.account.uid, 107u);
    EXPECT_EQ(birth.memlockBytes, playerMemlockBytes("4096:3072"));
  }
}
