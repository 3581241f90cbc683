// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <string>

#include "util/outcome.h"

// Where a start keeps its lock: a folder only root may write to, emptied at
// every boot.
inline constexpr const char* kStartLockPath = "/run/tonewell.lock";

enum class LockState {
  taken,        // this run holds the lock until it ends
  busy,         // another run holds it: leave the machine alone
  unavailable,  // no lock can be had here (no /run, a read-only one)
};

struct [[nodiscard]] StartLock {
  LockState state = LockState::unavailable;
  pid_t holder = 0;  // when busy: the holder's process id, 0 when not known
  Outcome outcome;   // when unavailable: why
};

// Takes the one lock that lets a run change the machine, so that two starts
// (one waiting on tty1, one typed over SSH) never both run. The lock is a
// write lock on the whole file at `path`, opened without following a link and
// used only when it is a regular file of the caller's own that no other
// account may write; it is held until the process ends (the kernel drops it
// then, however the run ends) and is never passed to a child.
StartLock takeStartLock(const std::string& path = kStartLockPath);

// The debug line of a start that goes on without the lock, followed by why.
inline constexpr const char* kDebugNoStartLock = "start lock not taken: ";

// The console line of a run that found another one holding the lock.
std::string startRunningLine(pid_t holder);
