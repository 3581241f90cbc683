// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "check/tuning_state.h"
#include "util/task_stat.h"

// Parsers for what /proc tells of the player's threads, each over a string so
// that they can be tried without a kernel.

// The name of a scheduling policy as chrt shows it without its "SCHED_".
std::string policyName(int policy);
