// SPDX-License-Identifier: MIT
#include "util/thread_order.h"

#include <sched.h>

std::optional<ThreadPolicy> otherThreadsPolicy(int outputPriority) {
  // Linux gives first-in first-out and round-robin the same range.
  const int lowest = sched_get_priority_min(SCHED_FIFO);
  if (outputPriority < lowest || outputPriority > sched_get_priority_max(SCHED_FIFO))
    return std::nullopt;
  if (outputPriority == lowest)
    return ThreadPolicy{SCHED_OTHER, 0};
  return ThreadPolicy{SCHED_RR, outputPriority - 1};
}
