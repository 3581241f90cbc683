// SPDX-License-Identifier: MIT
// Tonewell: the start-up program of a network-audio appliance. It runs once at
// boot, sets the appliance up and leaves the player running.

#include <unistd.h>

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/answers_check.h"
#include "app/args.h"
#include "app/boot_answers.h"
#include "app/configure.h"
#include "app/console.h"
#include "app/first_key.h"
#include "app/journal_copy.h"
#include "app/player_run.h"
#include "app/start_lock.h"
#include "app/start_summary.h"
#include "app/usage.h"
#include "appliance/config.h"
#include "appliance/earlier_settings.h"
#include "appliance/last_start.h"
#include "appliance/player_lookup.h"
#include "check/check.h"
#include "interrupts/irq_affinity.h"
#include "interrupts/irq_threads.h"
#include "interrupts/irqbalance.h"
#include "network/interrupted_writes.h"
#include "network/manager_apply.h"
#include "network/network_dialogue.h"
#include "network/network_loader.h"
#include "network/static_ip.h"
#include "player/player_command.h"
#include "player/player_dialogue.h"
#include "player/player_settings.h"
#include "start/launch.h"
#include "util/debug_log.h"
#include "util/decimal.h"
#include "util/read_text.h"
#include "util/whole_file.h"

int main(int argc, char** argv) {
  DebugLog log;
  std::vector<std::string> debugLogs;
  // Help, version, check and check-answers answer without touching the
  // machine; configure touches only the settings files.
  OwnerRequest request;
  const RunMode mode = readCommandLine(argc, argv, log, debugLogs, &request);
  switch (mode) {
    case RunMode::help: std::cout << usageText(); return 0;
    case RunMode::version: std::cout << versionText(); return 0;
    case RunMode::check: return checkTuning(std::cout);
    case RunMode::checkAnswers: return checkAnswersFile(request.answersFile);
    case RunMode::configure: return configureOnTerminal(request.part);
    case RunMode::refused: std::cerr << refusedText(); return 2;
    case RunMode::player: return runSupervisedPlayer(log);
    case RunMode::start:
    case RunMode::supervisedStart: break;
  }
  // Over SSH the owner reads a start's console lines in the journal.
  ConsoleCopy journal(std::cout.rdbuf(), STDERR_FILENO);
  copyConsoleToJournal(journal);
  // One start at a time: a first start may wait on tty1 for hours while the
  // owner types another over SSH. The second leaves everything as it is.
  const StartLock lock = takeStartLock();
  if (lock.state == LockState::busy) {
    std::cout << startRunningLine(lock.holder) << std::endl;
    return 1;
  }
  // At boot no player runs yet. One that does means the appliance is up: a
  // start typed on it would take the network away and start a second player
  // beside the first, so it changes nothing, not even the debug log.
  if (const std::optional<pid_t> running = findPlayer(playerAccount())) {
    std::cout << playerRunningLine(*running) << std::endl;
    return 1;
  }
  emptyDebugLogs(debugLogs);
  debugLog(log, kDebugStartedLine);
  if (lock.state == LockState::unavailable)
    debugLog(log, kDebugNoStartLock + lock.outcome.reason);
  NetworkConfig network;
  PlayerConfig player;
  // A start killed while it stored a settings file leaves the new copy
  // beside it under a hidden name; nothing ever reads it.
  removeUnfinishedWrites(network.configFile);
  removeUnfinishedWrites(player.configFile);
  // Settings stored before the settings folder moved are read where they are.
  readEarlierSettingsWhereMissing(network.configFile, log);
  readEarlierSettingsWhereMissing(player.configFile, log);
  removeUnfinishedWrites(lastStartPath());
  // A start killed while it wrote a manager's file: a rewrite in place is
  // finished before anything reads the file.
  finishInterruptedWrites(log);

  setIrqUsbAffinity(log);
  greetOperator();
  warnOfIrqbalance(std::cout);

  // A first start prepared on the boot partition asks nothing: nobody may be
  // at the console. A file that cannot be used gives nothing; the player then
  // plays with the defaults and nothing is stored, so that the mended file is
  // read at the next start.
  const bool firstStart = !fileExists(network.configFile) || !fileExists(player.configFile);
  const std::optional<BootFile> prepared =
      firstStart ? readBootAnswers(listedDevices) : std::nullopt;
  if (prepared)
    reportBootAnswers(*prepared, log);
  const bool refused = prepared && !prepared->answers.faults.empty();
  const GivenAnswers given = prepared ? prepared->answers.given : GivenAnswers{};
  // A screen nobody watches is not waited on for ever.
  FirstKeyInput console(STDIN_FILENO, kFirstKeySeconds * 1000);
  if (!prepared)
    boundFirstKeyWait(console);

  // A refused file gives no network settings: the network stays as it is.
  const bool networkGiven = fileExists(network.configFile) || !refused;
  if (fileExists(network.configFile))
    loadNetworkSettings(network, log);
  else if (networkGiven)
    askNetworkSettings(network, log, given);
  // A DHCP address takes back only what a static one left with eth0's
  // manager; the DHCP client itself was never stopped.
  if (networkGiven) {
    if (network.ip != kDhcpWord)
      setStaticIP(network, log);
    else
      giveEth0BackToDhcp(log);
  }

  if (fileExists(player.configFile))
    loadPlayerSettings(player, log);
  else if (refused)
    takePlayerDefaults(player);
  else
    askPlayerSettings(player, log, given);
  sayWhenSilent(console, log);
  const bool stored = fileExists(network.configFile) && fileExists(player.configFile);
  // Once its answers are stored, the file is not read again.
  if (prepared && !refused && stored)
    retireBootAnswers(prepared->path, log);
  // Where the interrupts are threads, the USB host controllers' come before
  // the others on their CPU and before the player.
  raiseUsbIrqThreads(log, parseLeadingInt(player.priority).value_or(0));
  const std::string how =
      startSummary({firstStart, prepared ? prepared->path : "", refused, console.silent(), stored});
  // Under the init system's supervision the player is started next, by
  // tonewell --player, and started again whenever it ends.
  if (mode == RunMode::supervisedStart) {
    recordLastStart(how, PlayerHandover::supervised);
    return leavePlayerToSupervisor(log, console.silent());
  }
  // A player that is not running, or not on its CPU, fails the start.
  const bool playing = startPlayer(buildCommand(player, log), player, log);
  recordLastStart(how, playing ? PlayerHandover::started : PlayerHandover::failed);
  return playing ? 0 : 1;
}
