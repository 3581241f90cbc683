// SPDX-License-Identifier: MIT
#include "appliance/cpu_layout.h"

// Clears the set first, as CPU_SET only adds a CPU to whatever the uninitialised variable holds.
cpu_set_t playerCpuSet() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  CPU_SET(kPlayerCpu, &cpus);
  return cpus;
}
