#pragma once

#include <sys/types.h>

#include <functional>
#include <vector>

// The ids of the threads of process `pid`, as listed under /proc/<pid>/task;
// empty when the process does not exist (any more).
std::vector<pid_t> listThreads(pid_t pid);

// Calls `act` once for every thread of process `pid` except its main thread,
// whose id is `pid` itself. A thread inherits its CPU set and scheduling
// policy from the thread that creates it, so one created meanwhile by a thread
// not yet handled would be missed: the list is read again until a pass finds
// no thread not yet seen, and once more after a pause of some milliseconds
// for a creation that was under way (a bounded number of passes in all). A
// thread that ends before `act` reaches it makes `act`'s system call fail;
// callers ignore that.
void forEachOtherThread(pid_t pid, const std::function<void(pid_t)>& act);
