// SPDX-License-Identifier: MIT
#include "start/random_pool.h"

#include <sys/time.h>
#include <unistd.h>

#include <csignal>

#include <gtest/gtest.h>

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

void previousHandler(int /*signal*/) {}

}  // namespace

// A call that blocks for good is interrupted and given up after the limit,
// and the caller's SIGALRM action is back with no timer left running.
TEST(RandomPoolTest, ABlockedAttemptEndsAtTheLimitAndLeavesNoTimer) {
  struct sigaction mine {};
  mine.sa_handler = previousHandler;
  struct sigaction saved {};
  ASSERT_EQ(sigaction(SIGALRM, &mine, &saved), 0);

  int attempts = 0;
  const auto began = steady_clock::now();
  const bool succeeded = retryWithTimeLimit(
      [&attempts] {
        ++attempts;
        pause();  // returns only when a signal's handler has run
        return false;
      },
      milliseconds(500));
  const auto took = steady_clock::now() - began;

  EXPECT_FALSE(succeeded);
  EXPECT_GE(took, milliseconds(500));
  EXPECT_LT(took, milliseconds(1500));
  EXPECT_GE(attempts, 2);
  itimerval timer{};
  ASSERT_EQ(getitimer(ITIMER_REAL, &timer), 0);
  EXPECT_EQ(timer.it_value.tv_sec, 0);
  EXPECT_EQ(timer.it_value.tv_usec, 0);
  struct sigaction now {};
  ASSERT_EQ(sigaction(SIGALRM, &saved, &now), 0);
  EXPECT_EQ(now.sa_handler, &previousHandler);
}

TEST(RandomPoolTest, AnAttemptThatSucceedsEndsTheWait) {
  int attempts = 0;
  EXPECT_TRUE(retryWithTimeLimit([&attempts] { return ++attempts == 3; }, milliseconds(10'000)));
  EXPECT_EQ(attempts, 3);
}
