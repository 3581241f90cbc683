// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

// How long a thread has waited for a CPU, as the kernel counts it, each parser
// over a string so that it can be tried without a kernel. Times are in ns.

// The total: the second field of /proc/PID/task/TID/schedstat ("<time on a
// CPU> <time waiting for one> <time slices>", in ns), kept wherever the kernel
// has scheduler statistics (CONFIG_SCHED_INFO). A kernel that keeps none
// writes "0 0 0": nothing then, as for text that is not three numbers.
std::optional<unsigned long long> parseTotalWait(const std::string& schedstat);

// The longest: wait_max in /proc/PID/task/TID/sched ("se.statistics.wait_max"
// before Linux 5.19), in ms with six decimals. The kernel writes it only while
// kernel.sched_schedstats is 1, and counts from the moment it was set: nothing
// when the text has no such line or its value is no such number.
std::optional<unsigned long long> parseLongestWait(const std::string& sched);

// A wait as --check shows it: milliseconds with three decimals ("12.345ms"),
// or "unkept".
std::string waitText(const std::optional<unsigned long long>& ns);
