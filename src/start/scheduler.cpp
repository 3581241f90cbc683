// SPDX-License-Identifier: MIT
#include "start/scheduler.h"

#include <sched.h>

#include <cerrno>

#include <optional>

#include "util/debug_log.h"
#include "util/outcome.h"
#include "util/threads.h"

namespace {

// The kernel reports SCHED_RESET_ON_FORK in the same word as the policy.
int policyOf(pid_t thread) {
  const int policy = sched_getscheduler(thread);
  return policy == -1 ? -1 : policy & ~SCHED_RESET_ON_FORK;
}

// SCHED_RR does not count here, so a round-robin thread with another priority is still corrected.
bool madeRealTimeByThePlayer(int policy) {
  return policy == SCHED_FIFO || policy == SCHED_DEADLINE;
}

int applyPolicy(pid_t thread, const ThreadPolicy& wanted) {
  sched_param param{};
  param.sched_priority = wanted.priority;
  return sched_setscheduler(thread, wanted.policy, &param);
}

}  // namespace

std::string schedulerApplyingLine(const ThreadPolicy& others, const PlayerTuning& tuning) {
  if (others.policy == SCHED_OTHER)
    return kSchedulerNormalLine + tuning.priorityText;
  return kSchedulerApplyingLine + std::to_string(others.priority) + kSchedulerBelowOutputPart +
         tuning.priorityText;
}

void scheduleOtherThreads(pid_t pid, const ThreadPolicy& others) {
  forEachOtherThread(pid, [&others](pid_t thread) {
    // A thread can end after it was listed; policyOf then gives -1 and it is skipped.
    const int policy = policyOf(thread);
    if (policy == -1 || madeRealTimeByThePlayer(policy))
      return;
    sched_param param{};
    if (sched_getparam(thread, &param) == 0 && ThreadPolicy{policy, param.sched_priority} == others)
      return;
    (void)applyPolicy(thread, others);
  });
}

void setScheduler(pid_t pid, const PlayerTuning& tuning, const DebugLog& log) {
  const std::optional<int> priority = tuning.priority;
  if (!priority) {
    debugLog(log, kSchedulerErrorLine);
    return;
  }
  // A number outside 1 to 99, such as 150, has no policy of its own here: it goes to the kernel as
  // SCHED_RR, and the refusal is logged.
  const ThreadPolicy others =
      otherThreadsPolicy(*priority).value_or(ThreadPolicy{SCHED_RR, *priority});
  for (int attempt = 1; attempt <= kSchedulerAttempts; ++attempt) {
    if (applyPolicy(pid, others) == -1) {
      // Takes errno before the log calls, which could change it.
      const Outcome refused = failedWith(errno);
      debugLog(log, kSchedulerErrorLine);
      debugLog(log, kSchedulerRefusedLine + refused.reason);
    } else {
      debugLog(log, schedulerApplyingLine(others, tuning));
    }

    // The policy the main thread really has decides, not the call's result: after a refusal, a
    // thread born with the wanted policy still counts. The priority is not compared. Until this
    // matches, the other threads stay untouched.
    if (policyOf(pid) == others.policy) {
      scheduleOtherThreads(pid, others);
      return;
    }
    debugLog(log, kSchedulerRetryLine);
  }
}
