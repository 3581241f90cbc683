// SPDX-License-Identifier: MIT
#include "util/status_users.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

// Feeds whole and cut-down status texts to parseStatusUsers and expects the first two numbers of
// the Uid line as a TaskUsers, or no value when that line is absent, holds a single number or
// starts with a word.
TEST(StatusUsersTest, RealAndEffectiveUserOfTheUidLine) {
  const struct {
    std::string status;
    std::optional<TaskUsers> users;
  } cases[] = {
      {"Name:\tsqueezelite\nUmask:\t0022\nState:\tS (sleeping)\nTgid:\t812\nPid:\t812\n"
       "PPid:\t1\nTracerPid:\t0\nUid:\t107\t107\t107\t107\nGid:\t29\t29\t29\t29\n",
       TaskUsers{107, 107}},
      {"Uid:\t65534\t0\t0\t0\n", TaskUsers{65534, 0}},
      {"Name:\tx\nGid:\t0\t0\t0\t0\n", std::nullopt},
      {"Uid:\t107\n", std::nullopt},
      {"Uid:\tabc\t0\t0\t0\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    EXPECT_EQ(parseStatusUsers(c.status), c.users);
  }
}
