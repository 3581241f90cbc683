// Preloaded into sandboxed runs to decide whether the machine has the player
// CPU, whatever the host has. A sched_setaffinity call that asks for the
// player CPU alone is recorded (the thread id, one line per call, in
// /stub/affinity.calls) and, with TONEWELL_PLAYER_CPU=present, succeeds
// without effect, so that the scheduling that follows it really runs; with
// TONEWELL_PLAYER_CPU=absent it fails as the kernel fails a set that names no
// CPU of the machine. Every other call goes to the C library.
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

#include "tuning/cpu_layout.h"

namespace {

bool asksForPlayerCpuAlone(size_t size, const cpu_set_t* set) {
  return set != nullptr && CPU_COUNT_S(size, set) == 1 && CPU_ISSET_S(kPlayerCpu, size, set);
}

void record(pid_t pid) {
  const int fd = open("/stub/affinity.calls", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0)
    return;
  char line[32];
  const int length = snprintf(line, sizeof line, "%d\n", static_cast<int>(pid));
  (void)!write(fd, line, static_cast<size_t>(length));
  close(fd);
}

}  // namespace

extern "C" int sched_setaffinity(pid_t pid, size_t size, const cpu_set_t* set) {
  const char* mode = getenv("TONEWELL_PLAYER_CPU");
  if (mode != nullptr && asksForPlayerCpuAlone(size, set)) {
    record(pid);
    if (strcmp(mode, "present") == 0)
      return 0;
    errno = EINVAL;
    return -1;
  }
  using Real = int (*)(pid_t, size_t, const cpu_set_t*);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "sched_setaffinity"));
  return real(pid, size, set);
}
