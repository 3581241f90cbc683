// SPDX-License-Identifier: MIT
#include "start/scheduler.h"

#include <sched.h>

#include <cerrno>

#include <optional>

#include "common/debug_log.h"
#include "common/outcome.h"
#include "common/threads.h"

namespace {

bool isRealTime(int policy) {
  // The kernel reports SCHED_RESET_ON_FORK in the same word as the policy.
  policy &= ~SCHED_RESET_ON_FORK;
  return policy == SCHED_FIFO || policy == SCHED_RR || policy == SCHED_DEADLINE;
}

}  // namespace

void scheduleOtherThreads(pid_t pid, int priority) {
  forEachOtherThread(pid, [priority](pid_t thread) {
    const int policy = sched_getscheduler(thread);
    if (policy == -1 || isRealTime(policy))
      return;
    sched_param param{};
    param.sched_priority = priority;
    (void)sched_setscheduler(thread, SCHED_RR, &param);
  });
}

void setScheduler(pid_t pid, const PlayerTuning& tuning, const DebugLog& log) {
  const std::optional<int> priority = tuning.priority;
  if (!priority) {
    debugLog(log, kSchedulerErrorLine);
    return;
  }
  for (int attempt = 1; attempt <= kSchedulerAttempts; ++attempt) {
    sched_param param{};
    param.sched_priority = *priority;
    if (sched_setscheduler(pid, SCHED_RR, &param) == -1) {
      const Outcome refused = failedWith(errno);
      debugLog(log, kSchedulerErrorLine);
      debugLog(log, kSchedulerRefusedLine + refused.reason);
    } else {
      debugLog(log, kSchedulerApplyingLine + tuning.priorityText);
    }

    if (sched_getscheduler(pid) == SCHED_RR) {
      scheduleOtherThreads(pid, *priority);
      return;
    }
    debugLog(log, kSchedulerRetryLine);
  }
}
