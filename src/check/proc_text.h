// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "check/tuning_state.h"

// Parsers for what /proc tells of the player's threads, each over a string so
// that they can be tried without a kernel.

// What /proc/PID/task/TID/stat tells about a thread.
struct TaskStat {
  std::string name;
  int policy = 0;
  int priority = 0;
};

// Parses one stat line. The name stands between the first "(" and the last
// ")", as it may itself hold blanks and parentheses; the real-time priority
// and the policy are the 40th and 41st fields. Nothing when the line is cut
// short or a field is no number.
std::optional<TaskStat> parseTaskStat(const std::string& line);

// The real and effective user ids of the Uid line of /proc/PID/task/TID/status
// ("Uid:\t<real>\t<effective>\t<saved>\t<file system>"). Nothing when the
// text holds no such line.
std::optional<TaskUsers> parseStatusUsers(const std::string& status);

// The name of a scheduling policy as chrt shows it without its "SCHED_".
std::string policyName(int policy);
