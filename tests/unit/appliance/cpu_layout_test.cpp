// SPDX-License-Identifier: MIT
#include "appliance/cpu_layout.h"

#include <gtest/gtest.h>

// A count of one and kPlayerCpu's membership together exclude any other CPU.
TEST(CpuLayoutTest, PlayerCpuSetHoldsThePlayerCpuAlone) {
  const cpu_set_t cpus = playerCpuSet();
  EXPECT_EQ(CPU_COUNT(&cpus), 1);
  EXPECT_TRUE(CPU_ISSET(kPlayerCpu, &cpus));
}
