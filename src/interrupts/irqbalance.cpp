// SPDX-License-Identifier: MIT
#include "interrupts/irqbalance.h"

#include "util/process_names.h"

// Searches the /proc below the machine's root, so a test's own tree answers for itself.
void warnOfIrqbalance(std::ostream& out, const Machine& machine) {
  if (processRuns("irqbalance", onMachine(machine, "/proc")))
    out << kIrqbalanceLine << std::endl;
}
