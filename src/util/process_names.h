// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>
#include <vector>

// Whether a process counts, given its folder (/proc/N) and its name.
using ProcessFilter = std::function<bool(const std::string& folder, const std::string& name)>;

// The names of the processes running on the machine, as /proc/N/comm gives
// them (cut to 15 characters), sorted, each once; with `keep`, only those of
// the processes it takes. `proc` is the folder the proc file system is
// mounted on, normally /proc. Only reads.
std::vector<std::string> runningProcessNames(const std::string& proc = "/proc",
                                             const ProcessFilter& keep = {});

// True when a process of that name runs, as runningProcessNames names it.
bool processRuns(const std::string& name, const std::string& proc = "/proc");
