// SPDX-License-Identifier: MIT
#pragma once

#include <sched.h>
#include <unistd.h>

// The body of an idle thread in a stand-in process: makes itself SCHED_FIFO
// at `fifoPriority` unless that is 0 (as a player's output thread does), says
// so by writing one byte to `readyFd`, then sleeps for ever.
[[noreturn]] inline void idleThread(int readyFd, int fifoPriority) {
  if (fifoPriority != 0) {
    sched_param param{};
    param.sched_priority = fifoPriority;
    sched_setscheduler(0, SCHED_FIFO, &param);
  }
  (void)!write(readyFd, "t", 1);
  for (;;)
    pause();
}
