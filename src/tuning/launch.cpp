#include "tuning/launch.h"

#include <cstdlib>
#include <fstream>
#include <iostream>

#include "common/append.h"
#include "common/decimal.h"
#include "common/shell.h"
#include "tuning/cpu_layout.h"
#include "tuning/scheduler.h"
#include "tuning/threads.h"

namespace {

const char kPidFilePath[] = "/tmp/pid.out";

// The one early end of the program: an unpinned player would share its CPU
// with everything else, which the appliance is built to avoid.
[[noreturn]] void failPinning(const Config& config) {
  if (config.debug)
    appendToFile(config.debugFile,
                 "#setProcessAffinity# Error while setting squeezelite process affinity");
  std::exit(1);
}

}  // namespace

cpu_set_t playerCpuSet() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  CPU_SET(kPlayerCpu, &cpus);
  return cpus;
}

std::optional<pid_t> playerPid(const std::string& firstLine) {
  const std::optional<int> number = parseLeadingInt(firstLine);
  // Zero would name the caller itself to the kernel; no process has an id
  // below 1.
  if (!number || *number <= 0)
    return std::nullopt;
  return *number;
}

void pinOtherThreads(pid_t pid, const cpu_set_t& cpus) {
  forEachOtherThread(pid, [&cpus](pid_t thread) {
    (void)sched_setaffinity(thread, sizeof cpus, &cpus);
  });
}

void setProcessAffinity(Config& config) {
  runShell(std::string("pgrep squeezelite > ") + kPidFilePath);
  std::ifstream pidFile(kPidFilePath);
  std::string firstLine;
  std::getline(pidFile, firstLine);
  runShell(std::string("rm ") + kPidFilePath);

  const std::optional<pid_t> pid = playerPid(firstLine);
  if (!pid)
    failPinning(config);
  if (config.debug)
    appendToFile(config.debugFile,
                 "#setProcessAffinity# debug squeezelite pid-->" + std::to_string(*pid));

  // sched_setaffinity acts on one thread; the player's other threads are
  // pinned after its main one. A set naming only CPUs the machine lacks is
  // refused (EINVAL), as on a machine with fewer than four CPUs.
  const cpu_set_t cpus = playerCpuSet();
  if (sched_setaffinity(*pid, sizeof cpus, &cpus) != 0)
    failPinning(config);
  pinOtherThreads(*pid, cpus);
  pidFile.close();
  setScheduler(*pid, config);
}

void start(const std::string& command, Config& config) {
  std::cout << "Squeezelite started!" << std::endl;
  runShell(command);
  setProcessAffinity(config);
}
