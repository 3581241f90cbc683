// SPDX-License-Identifier: MIT
#include "start/random_pool.h"

#include <sys/random.h>
#include <sys/time.h>

#include <cerrno>
#include <csignal>

#include "util/debug_log.h"

namespace {

// The tick only has to interrupt the blocked call; nothing is done in it.
void interrupt(int /*signal*/) {}

// The tick is a repeating timer rather than one alarm: a tick that lands just
// before the call blocks then costs one tick, not the whole limit.
constexpr suseconds_t kTickMicroseconds = 200'000;

// One byte of the kernel's random numbers; true once they came or when
// waiting can never help (any error but an interruption).
bool readRandomByte(unsigned int flags) {
  unsigned char byte = 0;
  return getrandom(&byte, 1, flags) == 1 || (errno != EINTR && errno != EAGAIN);
}

}  // namespace

bool retryWithTimeLimit(const std::function<bool()>& attempt, std::chrono::milliseconds limit) {
  struct sigaction tick {};
  tick.sa_handler = interrupt;
  sigemptyset(&tick.sa_mask);
  struct sigaction previousAction {};
  sigaction(SIGALRM, &tick, &previousAction);
  itimerval every{};
  every.it_interval.tv_usec = kTickMicroseconds;
  every.it_value.tv_usec = kTickMicroseconds;
  itimerval previousTimer{};
  setitimer(ITIMER_REAL, &every, &previousTimer);

  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool succeeded = attempt();
  while (!succeeded && std::chrono::steady_clock::now() < deadline)
    succeeded = attempt();

  setitimer(ITIMER_REAL, &previousTimer, nullptr);
  sigaction(SIGALRM, &previousAction, nullptr);
  return succeeded;
}

void waitForRandomPool(const DebugLog& log) {
  if (readRandomByte(GRND_NONBLOCK))
    return;
  debugLog(log, kRandomPoolWaitLine);
  if (!retryWithTimeLimit([] { return readRandomByte(0); }, kRandomPoolLimit))
    debugLog(log, kRandomPoolLateLine);
}
