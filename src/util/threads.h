// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <functional>
#include <vector>

#include "util/machine.h"

// The ids of the threads of process `pid` of `machine`, as listed under
// /proc/<pid>/task; empty when the process does not exist (any more).
std::vector<pid_t> listThreads(pid_t pid, const Machine& machine = thisMachine());

// Calls `act` once for every thread of process `pid` except its main thread,
// whose id is `pid` itself. The list is read again until a pass finds no
// thread not yet seen (a bounded number of passes). A thread whose creation
// was under way while the list was read may be missed; the player is born on
// its CPU under its policy, so such a thread inherits them anyway. A thread
// that ends before `act` reaches it makes `act`'s system call fail; callers
// ignore that.
void forEachOtherThread(pid_t pid, const std::function<void(pid_t)>& act);
