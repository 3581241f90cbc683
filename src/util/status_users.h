// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

// A process's or a thread's real and effective user ids.
struct TaskUsers {
  uid_t real = 0;
  uid_t effective = 0;
  bool operator==(const TaskUsers&) const = default;
};

// The real and effective user ids of the Uid line of a status file,
// /proc/PID/status or /proc/PID/task/TID/status
// ("Uid:\t<real>\t<effective>\t<saved>\t<file system>"). Nothing when the
// text holds no such line, or its first two ids are not numbers.
std::optional<TaskUsers> parseStatusUsers(const std::string& status);
