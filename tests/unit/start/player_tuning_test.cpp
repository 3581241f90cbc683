// SPDX-License-Identifier: MIT
#include "start/player_tuning.h"

#include <gtest/gtest.h>

// Checks the locked-memory limit: a missing or unusable half falls back to 2048 or 3446 kilobytes,
// so "8192" adds (8192 + 3446) * 1024 = 11917312 bytes to the base.
TEST(PlayerTuningTest, MemlockCoversTheBaseAndBothBuffers) {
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
