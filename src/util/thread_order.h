// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

// The order of the player's threads on their CPU. The player makes its output
// thread first-in first-out real-time at its -p priority, the configured one;
// every other thread of it (its main thread with the server's control
// connection, the stream and the decoder) runs one step below, round-robin.
// Two real-time threads of one priority do not preempt each other: a woken
// output thread would wait out the decoder's round-robin slice (100 ms) while
// the decoder fills its buffer at the start of a stream and the device's
// buffer (tens of ms) runs dry. One step below, the output thread preempts
// every other thread of the player the moment it wakes.

// A scheduling policy and its priority (0 for the normal policy).
struct ThreadPolicy {
  int policy = 0;
  int priority = 0;
  bool operator==(const ThreadPolicy&) const = default;
};

// The policy of every thread of the player but its output thread, for the
// output thread's priority `outputPriority`: round-robin one step below it;
// at 1, the lowest real-time priority, the normal policy, the one place below
// it. Nothing for a priority outside the real-time range (1 to 99).
std::optional<ThreadPolicy> otherThreadsPolicy(int outputPriority);
