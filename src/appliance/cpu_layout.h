// SPDX-License-Identifier: MIT
#pragma once

#include <sched.h>

// The appliance's fixed CPU layout, counted from 0: the USB host controllers'
// interrupts go to one CPU, the player to another, so that audio output is
// never held up by USB interrupt handling. No setting changes it.
inline constexpr int kUsbIrqCpu = 2;
inline constexpr int kPlayerCpu = 3;

// kUsbIrqCpu in the kernel's smp_affinity notation: a hexadecimal CPU bitmask.
inline constexpr const char* kUsbIrqMask = "4";
static_assert(kUsbIrqMask[0] - '0' == 1 << kUsbIrqCpu && kUsbIrqMask[1] == '\0',
              "the USB interrupt mask names the USB interrupt CPU alone");

// The CPU set that holds the player CPU alone.
cpu_set_t playerCpuSet();
