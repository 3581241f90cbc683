// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include "common/debug_log.h"
#include "start/player_tuning.h"

// Debug lines of setScheduler. The applying line is followed by the priority
// text as stored.
inline constexpr const char* kSchedulerApplyingLine =
    "#setScheduler# --> applying RR scheduler to squeezelite with priority ";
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

// Gives process `pid` the round-robin real-time policy at `tuning.priority`
// and reads the policy back, trying again until it shows round-robin or
// kSchedulerAttempts attempts have failed; then it returns, leaving the
// process under whatever policy it has. No priority is reported like a failed
// attempt, and nothing is tried. Once the process itself is round-robin,
// every other thread of it that is not already under a real-time policy gets
// the same policy and priority. Logs each attempt to `log`: the applying or
// error line (with the refused line and the kernel's reason when the kernel
// refused), and the retry line after a failed read-back.
void setScheduler(pid_t pid, const PlayerTuning& tuning, const DebugLog& log);

// Gives every thread of `pid` but the main one that is not under a real-time
// policy round-robin at `priority`. Threads the process made real-time itself
// keep their own policy; failures are ignored.
void scheduleOtherThreads(pid_t pid, int priority);
