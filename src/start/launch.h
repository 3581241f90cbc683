// SPDX-License-Identifier: MIT
#pragma once

#include <sched.h>
#include <sys/types.h>

#include <optional>
#include <string>

#include "appliance/config.h"
#include "appliance/player_account.h"
#include "start/player_tuning.h"
#include "util/debug_log.h"
#include "util/outcome.h"

// Debug lines of setProcessAffinity; the pid line is followed by the id.
inline constexpr const char* kPlayerPidLine = "#setProcessAffinity# debug squeezelite pid-->";
inline constexpr const char* kPinningErrorLine =
    "#setProcessAffinity# Error while setting squeezelite process affinity";
// Follows the error line when the kernel refused the player's CPU, with the
// reason as the C library words the errno.
inline constexpr const char* kPinningRefusedLine = "#setProcessAffinity# pinning refused: ";

// Debug lines of the player's birth: the machine has no player account; the
// child could not raise a limit (raising a hard limit needs CAP_SYS_RESOURCE)
// and goes on without it; the child could not take the account (or ended
// before it said) and did not run the player; the child itself could not be
// made, followed by the failed call and its reason ("fork: ...").
inline constexpr const char* kPlayerAsRootLine =
    "#startPlayer# no squeezelite account, squeezelite runs as root";
inline constexpr const char* kRtprioNotRaisedLine =
    "#startPlayer# RLIMIT_RTPRIO not raised, going on";
inline constexpr const char* kMemlockNotRaisedLine =
    "#startPlayer# RLIMIT_MEMLOCK not raised, going on";
inline constexpr const char* kAccountNotTakenLine =
    "#startPlayer# cannot become squeezelite, squeezelite not started";
inline constexpr const char* kChildNotMadeLine = "#startPlayer# squeezelite not started: ";
// The machine has an entry for the player account that cannot be used (see
// AccountLookup): the player is not started. Both lines give the reason
// between the two parts.
inline constexpr const char* kAccountUnusableLine = "#startPlayer# squeezelite account unusable (";
inline constexpr const char* kAccountUnusableEnd = "), squeezelite not started";
// The child could not empty the player's bounding set (dropping needs
// CAP_SETPCAP) and goes on: no_new_privs alone keeps every set-user-id
// program and file capability from giving the player anything.
inline constexpr const char* kBoundingNotEmptiedLine =
    "#startPlayer# capability bounding set not emptied, going on";

// The console line of a start that does not start the player because its
// account cannot be used, for `reason`.
std::string accountUnusableLine(const std::string& reason);

// Starts the player: `command` runs through the shell in a child born as
// bearPlayer describes, as the player account, on the player CPU, with the
// priority and buffer of `config`; once the shell has returned (the player
// detaches), the running player is tuned by setProcessAffinity. Waits first
// for the kernel's random numbers (waitForRandomPool). Returns whether a
// player runs pinned to its CPU; false, without a player, when the machine's
// entry for the player account cannot be used (accountUnusableLine on the
// console). What the birth could not do goes to `log` (birthReportLines).
bool startPlayer(const std::string& command, const PlayerConfig& config, const DebugLog& log);

// What bearTunedPlayer reports: whether a player runs pinned to its CPU, as
// startPlayer returns it, and how the shell that started it ended (as wait(2)
// gives it; a player that refused its settings ends there, before it could
// detach).
struct PlayerStart {
  bool tuned = false;
  int shellStatus = 0;
};

// startPlayer's whole work, with the shell's end as well.
PlayerStart bearTunedPlayer(const std::string& command, const PlayerConfig& config,
                            const DebugLog& log);

// Why a player could not be pinned when none is found.
inline constexpr const char* kNoPlayerReason = "no player process";

// Tunes `account`'s running player (findPlayer): pins it and its other
// threads to the player CPU and hands it to setScheduler with `tuning`
// (which logs to `log`). Returns whether the player was found and pinned:
// kNoPlayerReason when there is none, the kernel's error when it refused the
// pinning. The player, if any, keeps running either way.
Outcome setProcessAffinity(const PlayerTuning& tuning, const PlayerAccount& account,
                           const DebugLog& log);

// Says how the pinning ended and returns whether it was done. No player:
// playerNotRunningLine for `settingsFile` on the console and the error line
// in `log`; a refused pinning: the error and refused lines.
bool reportPinning(const Outcome& pinned, const std::string& settingsFile, const DebugLog& log);

// The console line of a start that finds a player already running (as
// findPlayer finds it) and therefore changes nothing.
std::string playerRunningLine(pid_t pid);

// The console line shown when no player process is found after the start.
std::string playerNotRunningLine(const std::string& settingsFile);

// Pins every thread of `pid` but the main one to `cpus`; failures are ignored.
void pinOtherThreads(pid_t pid, const cpu_set_t& cpus);
