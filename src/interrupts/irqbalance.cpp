// SPDX-License-Identifier: MIT
#include "interrupts/irqbalance.h"

#include "util/process_names.h"

void warnOfIrqbalance(std::ostream& out, const std::string& proc) {
  if (processRuns("irqbalance", proc))
    out << kIrqbalanceLine << std::endl;
}
