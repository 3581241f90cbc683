// SPDX-License-Identifier: MIT
// Preloaded into sandboxed runs to decide whether the machine has the player
// CPU, whatever the host has. A sched_setaffinity call that asks for the
// player CPU alone is recorded (the thread id, one line per call, in
// /stub/affinity.calls; a thread pinning itself, as the player's child does
// before the shell, in /stub/birth.calls) and, with TONEWELL_PLAYER_CPU=present, succeeds
// without effect, so that the scheduling that follows it really runs; with
// TONEWELL_PLAYER_CPU=absent it fails as the kernel fails a set that names no
// CPU of the machine. With the CPU present, sched_getaffinity then reports the
// player CPU alone for every thread so pinned, as the kernel would. Every
// other call goes to the C library.
//
// Loaded into every process of the sandbox, it keeps to the C library.

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "appliance/cpu_layout.h"

namespace {

bool asksForPlayerCpuAlone(size_t size, const cpu_set_t* set) {
  return set != nullptr && CPU_COUNT_S(size, set) == 1 && CPU_ISSET_S(kPlayerCpu, size, set);
}

void record(const char* path, pid_t pid) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0)
    return;
  char line[32];
  const int length = snprintf(line, sizeof line, "%d\n", static_cast<int>(pid));
  (void)!write(fd, line, static_cast<size_t>(length));
  close(fd);
}

// True when /stub/affinity.calls holds a line with `pid`.
bool recorded(pid_t pid) {
  const int fd = open("/stub/affinity.calls", O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  char text[8192];
  const ssize_t length = read(fd, text, sizeof text - 1);
  close(fd);
  if (length <= 0)
    return false;
  text[length] = '\0';
  char* rest = nullptr;
  for (char* line = strtok_r(text, "\n", &rest); line != nullptr;
       line = strtok_r(nullptr, "\n", &rest)) {
    if (atoi(line) == pid)
      return true;
  }
  return false;
}

bool playerCpuPresent() {
  const char* mode = getenv("TONEWELL_PLAYER_CPU");
  return mode != nullptr && strcmp(mode, "present") == 0;
}

}  // namespace

extern "C" int sched_getaffinity(pid_t pid, size_t size, cpu_set_t* set) {
  if (playerCpuPresent() && pid > 0 && recorded(pid)) {
    CPU_ZERO_S(size, set);
    CPU_SET_S(kPlayerCpu, size, set);
    return 0;
  }
  using Real = int (*)(pid_t, size_t, cpu_set_t*);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "sched_getaffinity"));
  return real(pid, size, set);
}

extern "C" int sched_setaffinity(pid_t pid, size_t size, const cpu_set_t* set) {
  const char* mode = getenv("TONEWELL_PLAYER_CPU");
  if (mode != nullptr && asksForPlayerCpuAlone(size, set)) {
    if (pid == 0)
      record("/stub/birth.calls", getpid());
    else
      record("/stub/affinity.calls", pid);
    if (strcmp(mode, "present") == 0)
      return 0;
    errno = EINVAL;
    return -1;
  }
  using Real = int (*)(pid_t, size_t, const cpu_set_t*);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "sched_setaffinity"));
  return real(pid, size, set);
}
