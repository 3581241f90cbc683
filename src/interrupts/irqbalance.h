// SPDX-License-Identifier: MIT
#pragma once

#include <ostream>
#include <string>

#include "util/machine.h"

// The console line of a start on a machine where irqbalance runs: it spreads
// interrupts over the CPUs every few seconds, the USB ones that were just
// steered to CPU 2 included.
inline constexpr const char* kIrqbalanceLine =
    "irqbalance is running: it moves the USB interrupts off CPU 2 again; disable it "
    "(systemctl disable --now irqbalance)";

// Writes kIrqbalanceLine and a line feed to `out` when a process named
// irqbalance runs on `machine`; nothing otherwise.
void warnOfIrqbalance(std::ostream& out, const Machine& machine = thisMachine());
