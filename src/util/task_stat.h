// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

// What /proc/PID/stat (or /proc/PID/task/TID/stat) tells about a thread.
struct TaskStat {
  std::string name;
  int policy = 0;
  int priority = 0;
  // The kernel's flags for the task (PF_...): whether it is a kernel thread,
  // whether its CPUs may be changed.
  unsigned long long flags = 0;
};

// The kernel's task flags that matter here: a kernel thread, and a thread
// whose CPUs nobody may change (sched_setaffinity refuses with EINVAL).
inline constexpr unsigned long long kKernelThreadFlag = 0x00200000;
inline constexpr unsigned long long kNoSetAffinityFlag = 0x04000000;

// Parses one stat line. The name stands between the first "(" and the last
// ")", as it may itself hold blanks and parentheses; the flags are the 9th
// field, the real-time priority and the policy the 40th and 41st. Nothing
// when the line is cut short or a field is no number.
std::optional<TaskStat> parseTaskStat(const std::string& line);
