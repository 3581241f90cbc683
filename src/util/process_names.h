// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

// The names of the processes running on the machine, as /proc/N/comm gives
// them (cut to 15 characters), sorted, each once. `proc` is the folder the
// proc file system is mounted on, normally /proc. Only reads.
std::vector<std::string> runningProcessNames(const std::string& proc = "/proc");

// True when a process of that name runs, as runningProcessNames names it.
bool processRuns(const std::string& name, const std::string& proc = "/proc");
