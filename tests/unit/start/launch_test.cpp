// SPDX-License-Identifier: MIT
#include "start/launch.h"

#include <gtest/gtest.h>

#include "appliance/cpu_layout.h"
#include "threaded_child.h"
#include "util/threads.h"

// Checks thread pinning against a live child by asking the kernel for each thread's CPU mask. The
// main thread must keep the mask read before the call, while the others get the given one.
TEST(LaunchTest, PinsEveryOtherThreadAndLeavesTheMainOneToTheCaller) {
  ThreadedChild child(3);
  ASSERT_GT(child.pid(), 0);
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(child.pid(), sizeof before, &before), 0);
  // CPU 0 exists on every machine; the player CPU need not exist here.
  cpu_set_t cpu0;
  CPU_ZERO(&cpu0);
  CPU_SET(0, &cpu0);

  pinOtherThreads(child.pid(), cpu0);

  const std::vector<pid_t> threads = listThreads(child.pid());
  // Three extra threads and the main one.
  ASSERT_EQ(threads.size(), 4u);
  for (pid_t thread : threads) {
    SCOPED_TRACE(thread);
    cpu_set_t now;
    ASSERT_EQ(sched_getaffinity(thread, sizeof now, &now), 0);
    EXPECT_TRUE(CPU_EQUAL(&now, thread == child.pid() ? &before : &cpu0));
  }
}

TEST(LaunchTest, ProcessThatHasEndedHasNoThreadsToPin) {
  pid_t gone;
  {
    // The inner scope destroys the child, so only its pid number outlives it.
    ThreadedChild child(1);
    gone = child.pid();
  }
  EXPECT_TRUE(listThreads(gone).empty());
  pinOtherThreads(gone, playerCpuSet());  // must simply return
}
