// SPDX-License-Identifier: MIT
#include "check/proc_text.h"

#include <sched.h>

// Turns a scheduling policy number into its short name; a number without a case comes back as its
// decimal digits.
std::string policyName(int policy) {
  switch (policy) {
    case SCHED_OTHER: return "OTHER";
    case SCHED_FIFO: return "FIFO";
    case SCHED_RR: return "RR";
    case SCHED_BATCH: return "BATCH";
    case SCHED_IDLE: return "IDLE";
    case SCHED_DEADLINE: return "DEADLINE";
    default: return std::to_string(policy);
  }
}
