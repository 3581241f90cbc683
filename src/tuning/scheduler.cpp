#include "tuning/scheduler.h"

#include <sched.h>

#include <optional>

#include "common/append.h"
#include "common/decimal.h"
#include "tuning/threads.h"

namespace {

const char kTag[] = "#setScheduler# --> ";

void log(const Config& config, const std::string& line) {
  debugLog(config, kTag + line);
}

bool isRealTime(int policy) {
  // The kernel reports SCHED_RESET_ON_FORK in the same word as the policy.
  policy &= ~SCHED_RESET_ON_FORK;
  return policy == SCHED_FIFO || policy == SCHED_RR || policy == SCHED_DEADLINE;
}

}  // namespace

void scheduleOtherThreads(pid_t pid, int priority) {
  forEachOtherThread(pid, [priority](pid_t thread) {
    const int policy = sched_getscheduler(thread);
    // A thread that ended since it was listed answers -1 and is passed over. One that is already
    // real-time keeps its own policy and priority.
    if (policy == -1 || isRealTime(policy))
      return;
    sched_param param{};
    param.sched_priority = priority;
    (void)sched_setscheduler(thread, SCHED_RR, &param);
  });
}

void setScheduler(pid_t pid, Config& config) {
  for (int attempt = 1; attempt <= kSchedulerAttempts; ++attempt) {
    const std::optional<int> priority = parseLeadingInt(config.priority);
    if (!priority) {
      log(config, "error applying RR scheduler");
      return;
    }
    sched_param param{};
    param.sched_priority = *priority;
    if (sched_setscheduler(pid, SCHED_RR, &param) == -1)
      log(config, "error applying RR scheduler");
    else
      log(config, "applying RR scheduler to squeezelite with priority " + config.priority);

    if (sched_getscheduler(pid) == SCHED_RR) {
      scheduleOtherThreads(pid, *priority);
      return;
    }
    log(config, "RR scheduler not applied with success. Retrying ...");
  }
}
