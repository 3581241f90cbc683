// SPDX-License-Identifier: MIT
// Runs a program and reports, on the file named by its first argument, the
// seconds from exec to exit, the program's own peak resident memory in KiB
// and the program's own time on a CPU in seconds. Both are read from /proc at
// the program's exit stop (ptrace), before the kernel frees the process, so
// the shell commands it runs and waits for do not count.
// Usage: measure OUT PROGRAM [ARGS...]
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

long peakResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0)
      return std::stol(line.substr(6));
  }
  return -1;
}

// The first field of schedstat: nanoseconds this task has spent on a CPU.
double cpuSeconds(pid_t pid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  double nanoseconds = -1;
  schedstat >> nanoseconds;
  return nanoseconds / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3)
    return 2;
  auto started = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    raise(SIGSTOP);
    execv(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_TRACEEXEC);
  ptrace(PTRACE_CONT, child, nullptr, nullptr);
  double seconds = 0;
  long peak = -1;
  double cpu = -1;
  for (;;) {
    if (waitpid(child, &status, 0) < 0 || WIFEXITED(status) || WIFSIGNALED(status))
      break;
    int forward = 0;
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXEC << 8))) {
      // The clock starts once the program is really running.
      started = std::chrono::steady_clock::now();
    } else if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      peak = peakResidentKiB(child);
      cpu = cpuSeconds(child);
    } else {
      forward = WSTOPSIG(status);
    }
    ptrace(PTRACE_CONT, child, nullptr, forward);
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out)
    return 2;
  std::fprintf(out, "%.6f %ld %.6f\n", seconds, peak, cpu);
  std::fclose(out);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
