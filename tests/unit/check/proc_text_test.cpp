// SPDX-License-Identifier: MIT
#include "check/proc_text.h"

#include <gtest/gtest.h>
#include <sched.h>

// Checks that known scheduling policies give their short names and an unknown number gives its own
// digits.
TEST(PolicyNameTest, NamesAsChrtShowsThem) {
  EXPECT_EQ(policyName(SCHED_OTHER), "OTHER");
  EXPECT_EQ(policyName(SCHED_FIFO), "FIFO");
  EXPECT_EQ(policyName(SCHED_RR), "RR");
  EXPECT_EQ(policyName(SCHED_IDLE), "IDLE");
  EXPECT_EQ(policyName(42), "42");
}
