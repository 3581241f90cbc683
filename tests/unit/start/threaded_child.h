// SPDX-License-Identifier: MIT
#pragma once

// A child process with idle threads, for tests that change the CPU set and
// scheduling of a process: the kernel calls act on the child, never on the
// test itself.

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "idle_thread.h"

class ThreadedChild {
 public:
  // Starts a child with `extraThreads` idle threads besides its main one; the
  // first of them makes itself SCHED_FIFO at `fifoPriority` when that is not
  // 0. Returns once every thread exists and has set its policy.
  explicit ThreadedChild(int extraThreads, int fifoPriority = 0) {
    int ready[2];
    if (pipe(ready) != 0)
      return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      for (int i = 0; i < extraThreads; ++i) {
        std::thread(idleThread, ready[1], i == 0 ? fifoPriority : 0).detach();
      }
      (void)!write(ready[1], "m", 1);
      for (;;)
        pause();
    }
    close(ready[1]);
    char byte;
    for (int i = 0; i <= extraThreads; ++i)
      (void)!read(ready[0], &byte, 1);
    close(ready[0]);
  }
  ~ThreadedChild() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  ThreadedChild(const ThreadedChild&) = delete;
  ThreadedChild& operator=(const ThreadedChild&) = delete;

  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};
