// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <string>

#include "start/player_tuning.h"
#include "util/debug_log.h"
#include "util/thread_order.h"

// Debug lines of setScheduler. The applying line is followed by the priority
// given, then the below part and the priority text as stored (the output
// thread's); at priority 1 the normal line is followed by the priority text.
inline constexpr const char* kSchedulerApplyingLine =
    "#setScheduler# --> applying RR scheduler to squeezelite with priority ";
inline constexpr const char* kSchedulerBelowOutputPart = " below its output thread's ";
inline constexpr const char* kSchedulerNormalLine =
    "#setScheduler# --> applying the normal scheduler to squeezelite below its output "
    "thread's ";
inline constexpr const char* kSchedulerErrorLine = "#setScheduler# --> error applying RR scheduler";
// Follows the error line when the kernel refused the policy, with the reason
// as the C library words the errno.
inline constexpr const char* kSchedulerRefusedLine = "#setScheduler# --> RR scheduler refused: ";
inline constexpr const char* kSchedulerRetryLine =
    "#setScheduler# --> RR scheduler not applied with success. Retrying ...";

// How often setScheduler tries. The failures that repeat (no privilege, a
// priority out of range, a process that has ended) do not heal within
// milliseconds, so the attempts follow each other without a pause.
inline constexpr int kSchedulerAttempts = 5;

// The applying line (or at priority 1 the normal line) for the player's
// threads below the output thread under `others`, the output thread's
// priority being `tuning.priorityText`.
std::string schedulerApplyingLine(const ThreadPolicy& others, const PlayerTuning& tuning);

// Gives process `pid` the policy of the threads below its output thread
// (otherThreadsPolicy of `tuning.priority`: round-robin one step below it, the
// normal policy at 1) and reads the policy back, trying again until it shows
// that policy or kSchedulerAttempts attempts have failed; then it returns,
// leaving the process under whatever policy it has. A priority outside 1 to
// 99 is asked for round-robin as it is, which the kernel refuses; no priority
// is reported like a failed attempt, and nothing is tried. Once the process
// itself is placed, every other thread of it is placed alike
// (scheduleOtherThreads). Logs each attempt to `log`: the applying or error
// line (with the refused line and the kernel's reason when the kernel
// refused), and the retry line after a failed read-back.
void setScheduler(pid_t pid, const PlayerTuning& tuning, const DebugLog& log);

// Gives every thread of `pid` but the main one `others`, except the threads
// under first-in first-out or deadline scheduling, which only the player
// makes (its output thread), and those already under `others`: a thread born
// of the player inherits it and is never touched, so the pass cannot race the
// player raising its output thread. Failures are ignored.
void scheduleOtherThreads(pid_t pid, const ThreadPolicy& others);
