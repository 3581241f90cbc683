// SPDX-License-Identifier: MIT
#pragma once

#include "check/tuning_state.h"

// Reads what --check judges from this machine: /proc/interrupts and each USB
// host-controller interrupt's /proc/irq/N/smp_affinity; the player account
// and its player, looked up with the start's own read-only pgrep command, and
// its threads under /proc (their CPUs through sched_getaffinity, as taskset
// reads them, and their users); and whether
// the settings files exist. It only reads; what it cannot read stays unknown.
TuningState readTuningState();
