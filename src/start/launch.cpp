// SPDX-License-Identifier: MIT
#include "start/launch.h"

#include <cerrno>
#include <iostream>

#include "appliance/cpu_layout.h"
#include "appliance/player_lookup.h"
#include "start/birth_report.h"
#include "start/player_birth.h"
#include "start/random_pool.h"
#include "start/scheduler.h"
#include "util/debug_log.h"
#include "util/outcome.h"
#include "util/shell.h"
#include "util/threads.h"

std::string playerNotRunningLine(const std::string& settingsFile) {
  return "Squeezelite is not running: check its settings in " + settingsFile;
}

std::string accountUnusableLine(const std::string& reason) {
  return std::string("Squeezelite not started: the ") + kPlayerAccountName +
         " account cannot be used (" + reason + ").";
}

std::string playerRunningLine(pid_t pid) {
  return "Squeezelite is already running (process " + std::to_string(pid) +
         "): nothing was changed.";
}

void pinOtherThreads(pid_t pid, const cpu_set_t& cpus) {
  forEachOtherThread(pid, [&cpus](pid_t thread) {
    (void)sched_setaffinity(thread, sizeof cpus, &cpus);
  });
}

Outcome setProcessAffinity(const PlayerTuning& tuning, const PlayerAccount& account,
                           const DebugLog& log) {
  const std::optional<pid_t> pid = findPlayer(account);
  if (!pid)
    return failedBecause(kNoPlayerReason);
  debugLog(log, kPlayerPidLine + std::to_string(*pid));

  // The player was born on the player CPU: this confirms it, and catches a
  // thread that moved itself. sched_setaffinity acts on one thread; the
  // player's other threads are pinned after its main one. A set naming only
  // CPUs the machine lacks is refused (EINVAL), as on a machine with fewer
  // than four CPUs. An unpinned player would share its CPU with everything
  // else, which the appliance is built to avoid: the start fails.
  const cpu_set_t cpus = playerCpuSet();
  if (sched_setaffinity(*pid, sizeof cpus, &cpus) != 0)
    return failedWith(errno);
  pinOtherThreads(*pid, cpus);
  setScheduler(*pid, tuning, log);
  return {};
}

bool reportPinning(const Outcome& pinned, const std::string& settingsFile, const DebugLog& log) {
  if (pinned.done)
    return true;
  // No player: it refused its settings or its device. The debug log is off on
  // most boots, so the console says where to look.
  const bool noPlayer = pinned.reason == kNoPlayerReason;
  if (noPlayer)
    std::cout << playerNotRunningLine(settingsFile) << std::endl;
  debugLog(log, kPinningErrorLine);
  if (!noPlayer)
    debugLog(log, kPinningRefusedLine + pinned.reason);
  return false;
}

bool startPlayer(const std::string& command, const PlayerConfig& config, const DebugLog& log) {
  return bearTunedPlayer(command, config, log).tuned;
}

PlayerStart bearTunedPlayer(const std::string& command, const PlayerConfig& config,
                            const DebugLog& log) {
  const AccountLookup& lookup = playerAccountLookup();
  if (!lookup.usable.done) {
    // Never root's player in place of an account the owner meant.
    std::cout << accountUnusableLine(lookup.usable.reason) << std::endl;
    debugLog(log, kAccountUnusableLine + lookup.usable.reason + kAccountUnusableEnd);
    return {};
  }
  // Before the player is born real-time on its CPU: see waitForRandomPool.
  waitForRandomPool(log);
  const PlayerAccount& account = lookup.account;
  if (isRoot(account))
    debugLog(log, kPlayerAsRootLine);
  // The settings' numbers are read here once; the birth and the scheduling
  // pass take them from this record.
  const PlayerTuning tuning = playerTuning(config);
  const PlayerBirth birth = playerBirth(account, tuning);
  std::cout << "Squeezelite started!" << std::endl;
  const PreparedRun<BirthReport> run =
      runPreparedShell<BirthReport>(command, [&birth](BirthReport& report) {
        return bearPlayer(birth, report);
      });
  for (const std::string& line : birthReportLines(run))
    debugLog(log, line);
  return {reportPinning(setProcessAffinity(tuning, account, log), config.configFile, log),
          run.shellStatus};
}
