// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <vector>

#include "check/tuning_state.h"
#include "util/machine.h"

// A running thread's CPUs as the kernel answers sched_getaffinity (as taskset
// reads them); nothing when it cannot tell. Tests answer from a table of
// their own.
using ThreadCpus = std::function<std::optional<std::vector<int>>(pid_t thread)>;
std::optional<std::vector<int>> kernelThreadCpus(pid_t thread);

// Reads what --check judges from the files of `machine`: /proc/interrupts
// and each USB host-controller interrupt's /proc/irq/N files, the interrupt
// threads, the threads of `player` (the player account `lookup`'s running
// player; nothing when none runs) under /proc/N/task, their CPUs through
// `cpusOf`, and whether the settings files and the supervision's record
// exist. The USB lines' counts are read twice, `windowMs` apart. It only
// reads; what it cannot read stays unknown.
TuningState readMachineTuning(const Machine& machine, const AccountLookup& lookup,
                              std::optional<pid_t> player, const ThreadCpus& cpusOf, int windowMs);

// readMachineTuning of this machine, for the player account as the C library
// gives it and its player as the start finds it, with the start's own
// read-only pgrep command (none when the account cannot be used, as a start
// starts none then), the threads' CPUs the kernel's, the counts
// kDeliveryWindowMs apart.
TuningState readTuningState();
