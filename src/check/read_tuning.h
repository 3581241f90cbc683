#pragma once

#include "check/tuning_state.h"

// Reads what --check judges from this machine: /proc/interrupts and each USB
// host-controller interrupt's /proc/irq/N/smp_affinity, the process table
// under /proc for the root-owned player and its threads (their CPUs through
// sched_getaffinity, as taskset reads them), and the settings files'
// existence. It only reads; anything it cannot read is left unknown.
TuningState readTuningState();
