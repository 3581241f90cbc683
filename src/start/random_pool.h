// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>

#include "util/debug_log.h"

// Debug lines of waitForRandomPool: the first when the kernel's random
// numbers are not ready as the player is about to start, the second when
// they are still not ready at the end of the wait.
inline constexpr const char* kRandomPoolWaitLine =
    "#waitForRandomPool# kernel random numbers not ready, waiting";
inline constexpr const char* kRandomPoolLateLine =
    "#waitForRandomPool# kernel random numbers still not ready, starting squeezelite anyway";

// How long the start waits for the kernel's random numbers at most. Linux
// 5.4 and later make the entropy they lack themselves while a reader blocks,
// which takes well under a second.
inline constexpr std::chrono::milliseconds kRandomPoolLimit{10'000};

// Returns at once when the kernel's random number generator is initialised.
// Otherwise it blocks in getrandom, which makes the kernel gather the entropy
// it lacks, for at most kRandomPoolLimit; it logs to `log` the wait
// line, and the late line if the limit passed first.
//
// The player reads random numbers as it starts. Blocked there under the
// real-time policy, pinned to its CPU, it would spin at full CPU for good on
// a real-time kernel: the kernel's entropy comes from a timer whose work runs
// in a thread of lower priority on the same CPU. Under the ordinary policy the
// wait ends in moments, so the start waits before the player runs.
void waitForRandomPool(const DebugLog& log);

// Calls `attempt` again and again until it returns true, interrupting a
// system call that blocks in it every 200 ms (SIGALRM, without restart), and
// gives up once `limit` has passed. Returns whether `attempt` succeeded. The
// caller's SIGALRM action and interval timer are restored; no timer is left
// running.
bool retryWithTimeLimit(const std::function<bool()>& attempt, std::chrono::milliseconds limit);
