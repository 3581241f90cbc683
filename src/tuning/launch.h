#pragma once

#include <sched.h>
#include <sys/types.h>

#include <optional>
#include <string>

#include "common/config.h"

// Debug lines of setProcessAffinity; the pid line is followed by the id.
inline constexpr const char* kPlayerPidLine = "#setProcessAffinity# debug squeezelite pid-->";
inline constexpr const char* kPinningErrorLine =
    "#setProcessAffinity# Error while setting squeezelite process affinity";

// Waits for the kernel's random numbers (waitForRandomPool), announces the
// player on the console, runs `command` through the shell (the player
// detaches, so the shell returns at once) and pins and schedules it with
// setProcessAffinity.
void start(const std::string& command, Config& config);

// Finds the player's process id (the first one playerLookupCommand lists),
// pins the process and then its other threads to the player CPU and hands it
// to setScheduler. When no process id is found it prints
// playerNotRunningLine on the console; then, as when the kernel refuses to
// pin the process, it ends the program with exit status 1 after logging the
// error (debugging on); the player, if any, keeps running untuned.
void setProcessAffinity(Config& config);

// The shell command that lists the process ids of root's processes named
// exactly squeezelite, lowest process id first.
std::string playerLookupCommand();

// The process id of root's running player, the first that
// playerLookupCommand lists; nothing when none runs.
std::optional<pid_t> findPlayer();

// The console line of a start that finds a player already running (as
// findPlayer finds it) and therefore changes nothing.
std::string playerRunningLine(pid_t pid);

// The console line shown when no player process is found after the start.
std::string playerNotRunningLine(const std::string& settingsFile);

// The CPU set that holds the player CPU alone.
cpu_set_t playerCpuSet();

// The process id on the first line of pgrep's output: a leading decimal number
// that fits a signed 32-bit integer and is positive. Nothing otherwise.
std::optional<pid_t> playerPid(const std::string& firstLine);

// Pins every thread of `pid` but the main one to `cpus`; failures are ignored.
void pinOtherThreads(pid_t pid, const cpu_set_t& cpus);
