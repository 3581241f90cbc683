// SPDX-License-Identifier: MIT
#include "interrupts/irq_affinity.h"

#include <gtest/gtest.h>

TEST(RefusalReasonTest, OnlyAMaskThatReadsTheUsbCpuAloneIsApplied) {
  const struct {
    const char* writeError;
    std::string readBack;
    const char* reason;
  } cases[] = {
      {"", "4", ""},
      {"", "00000000,00000004", ""},
      {"Input/output error", "f", "Input/output error; mask reads f"},
      {"Invalid argument", "3", "Invalid argument; mask reads 3"},
      {"", "f", "mask reads f"},
      {"", "c", "mask reads c"},
      {"Is a directory", "", "Is a directory; mask unreadable"},
      {"", "", "mask unreadable"},
      {"No space left on device", std::string(4, '\0'), "No space left on device; mask unreadable"},
      {"", "4; reboot", "mask unreadable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    EXPECT_EQ(refusalReason(c.writeError, c.readBack), c.reason);
  }
}
