// SPDX-License-Identifier: MIT
#include "util/shell.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

// The child shell shares our stdout; anything still buffered must reach the
// console before whatever the command prints.
void flushConsole() {
  std::cout.flush();
  std::fflush(nullptr);
}

// Closes every descriptor above 2 but `keep`.
void closeDescriptorsAbove2(int keep) {
  const auto closeRange = [](unsigned first, unsigned last) {
    if (first > last)
      return;
    if (close_range(first, last, 0) == 0)
      return;
    // Kernels before 5.9 lack close_range: close one by one up to the limit.
    rlimit open{};
    const rlim_t end = getrlimit(RLIMIT_NOFILE, &open) == 0 ? open.rlim_cur : 1024;
    for (rlim_t fd = first; fd <= last && fd < end; ++fd)
      (void)close(static_cast<int>(fd));
  };
  closeRange(3, static_cast<unsigned>(keep) - 1);
  closeRange(static_cast<unsigned>(keep) + 1, ~0U);
}

}  // namespace

Outcome shellStatusOutcome(int status) {
  if (WIFEXITED(status))
    return WEXITSTATUS(status) == 0
               ? Outcome{}
               : failedBecause("exit status " + std::to_string(WEXITSTATUS(status)));
  if (WIFSIGNALED(status))
    return failedBecause("ended by signal " + std::to_string(WTERMSIG(status)));
  return failedBecause("status " + std::to_string(status));
}

Outcome runShell(const std::string& command) {
  flushConsole();
  const int status = std::system(command.c_str());
  return status == -1 ? failedWith(errno) : shellStatusOutcome(status);
}

ShellRun runShellWithOutput(const std::string& command) {
  flushConsole();
  // "e": the pipe's descriptor is not inherited by later commands.
  FILE* pipe = ::popen(command.c_str(), "re");
  if (pipe == nullptr)
    return {failedWith(errno), {}};
  ShellRun run;
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
    run.output.append(chunk, got);
  const int status = ::pclose(pipe);
  run.outcome = status == -1 ? failedWith(errno) : shellStatusOutcome(status);
  return run;
}

std::string timedOutReason(int seconds) {
  return "no end after " + std::to_string(seconds) + " s, ended";
}

ShellRun runShellBounded(const std::string& command, int seconds) {
  flushConsole();
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0)
    return {failedWith(errno), {}};
  const pid_t child = ::fork();
  if (child == 0) {
    // Its own group, so that at the limit everything it started is ended
    // with it; no console input, which nobody would give.
    (void)::setpgid(0, 0);
    const int none = ::open("/dev/null", O_RDONLY);
    if (none >= 0)
      (void)::dup2(none, STDIN_FILENO);
    (void)::dup2(ends[1], STDOUT_FILENO);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const int forkError = errno;
  (void)::close(ends[1]);
  if (child < 0) {
    (void)::close(ends[0]);
    return {failedWith(forkError), {}};
  }
  // Set from both sides: the group exists before the parent may kill it.
  (void)::setpgid(child, child);
  using Clock = std::chrono::steady_clock;
  const Clock::time_point limit = Clock::now() + std::chrono::seconds(seconds);
  ShellRun run;
  int status = 0;
  bool reaped = false;
  bool open = true;
  for (;;) {
    if (!reaped) {
      const pid_t waited = ::waitpid(child, &status, WNOHANG);
      reaped = waited == child || (waited < 0 && errno != EINTR);
    }
    const long long left =
        std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now()).count();
    if (!reaped && left <= 0) {
      (void)::kill(-child, SIGKILL);
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      (void)::close(ends[0]);
      run.outcome = failedBecause(timedOutReason(seconds));
      return run;
    }
    if (!open) {
      if (reaped)
        break;
      (void)::poll(nullptr, 0, static_cast<int>(std::min(left, 50LL)));
      continue;
    }
    // Once the shell has ended, only what is in the pipe already is read:
    // a process it left behind may hold the pipe open for ever.
    pollfd out{ends[0], POLLIN, 0};
    const int ready = ::poll(&out, 1, reaped ? 0 : static_cast<int>(std::min(left, 50LL)));
    if (ready <= 0) {
      if (reaped)
        break;
      continue;
    }
    char chunk[4096];
    const ssize_t got = ::read(ends[0], chunk, sizeof chunk);
    if (got > 0)
      run.output.append(chunk, static_cast<size_t>(got));
    else if (got == 0 || errno != EINTR)
      open = false;
  }
  (void)::close(ends[0]);
  run.outcome = shellStatusOutcome(status);
  return run;
}

std::string shellOutput(const std::string& command) {
  return runShellWithOutput(command).output;
}

Outcome runReportingShell(const std::string& command, const std::function<bool()>& prepare,
                          void* report, size_t size, bool& reported, int& shellStatus) {
  reported = false;
  shellStatus = 0;
  flushConsole();
  // The report pipe's writing end closes at the exec, so the parent reads
  // either the child's report or, when the child died first, the end.
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0)
    return failedBecause(std::string("pipe: ") + std::strerror(errno));
  // As system() does: a Ctrl-C at the console reaches the shell, not us.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction oldInt {
  }, oldQuit{};
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);

  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    closeDescriptorsAbove2(pipeEnds[1]);
    const bool goOn = prepare();
    (void)!write(pipeEnds[1], report, size);
    if (goOn)
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const int forkError = errno;
  close(pipeEnds[1]);
  if (child > 0) {
    ssize_t n;
    while ((n = read(pipeEnds[0], report, size)) < 0 && errno == EINTR) {
    }
    reported = n == static_cast<ssize_t>(size);
    while (waitpid(child, &shellStatus, 0) < 0 && errno == EINTR) {
    }
  }
  close(pipeEnds[0]);
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  if (child < 0)
    return failedBecause(std::string("fork: ") + std::strerror(forkError));
  return {};
}
