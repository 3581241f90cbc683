// SPDX-License-Identifier: MIT
#include "util/thread_order.h"

#include <gtest/gtest.h>
#include <sched.h>

// Checks otherThreadsPolicy at the edges of its range: 2 still gives SCHED_RR at 1, output
// priority 1 gives SCHED_OTHER at 0, and 0, 100 and -3 give no value.
TEST(ThreadOrderTest, TheOthersRunOneStepBelowTheOutputThreadOrUnderTheNormalPolicyAtOne) {
  const struct {
    int output;
    std::optional<ThreadPolicy> others;
  } cases[] = {
      {45, ThreadPolicy{SCHED_RR, 44}},
      {99, ThreadPolicy{SCHED_RR, 98}},
      {2, ThreadPolicy{SCHED_RR, 1}},
      {1, ThreadPolicy{SCHED_OTHER, 0}},
      {0, std::nullopt},
      {100, std::nullopt},
      {-3, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    EXPECT_EQ(otherThreadsPolicy(c.output), c.others);
  }
}
