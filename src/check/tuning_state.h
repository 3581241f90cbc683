// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "common/player_account.h"
#include "common/player_record.h"

// What --check finds on the machine, read from /proc and the file system. CPU
// sets are lists of CPU numbers, counted from 0, in ascending order.

struct UsbInterrupt {
  std::string number;                    // as /proc/interrupts gives it
  std::string device;                    // the handlers' names, e.g. ehci_hcd:usb3
  std::string mask;                      // smp_affinity as the kernel shows it
  std::optional<std::vector<int>> cpus;  // nothing when the mask is unreadable
  // Set when the board's interrupt controller routes the line itself and
  // refuses every mask; then `landsOn` holds the CPUs it has fired on (the
  // mask's CPUs while it has not fired yet; empty when neither is known).
  bool fixedByBoard = false;
  std::vector<int> landsOn;
  std::vector<std::string> dacCards;  // the ids of the USB sound cards it serves
};

// A thread's real and effective user ids.
struct TaskUsers {
  uid_t real = 0;
  uid_t effective = 0;
  bool operator==(const TaskUsers&) const = default;
};

struct PlayerThread {
  pid_t id = 0;
  std::string name;                      // the thread's name (comm)
  std::optional<std::vector<int>> cpus;  // nothing when they cannot be read
  int policy = 0;                        // SCHED_OTHER, SCHED_FIFO, SCHED_RR, ...
  int priority = 0;                      // the real-time priority, 0 for others
  std::optional<TaskUsers> users;        // nothing when they cannot be read
};

struct SettingsFile {
  std::string path;
  bool exists = false;
};

struct TuningState {
  bool interruptsReadable = false;
  std::vector<UsbInterrupt> usbInterrupts;
  PlayerAccount account;        // the player account, root when the machine has none
  std::string accountUnusable;  // why the machine's entry cannot be used; empty when it can
  std::vector<std::string> accountPrivilegedGroups;  // see privilegedGroups
  std::optional<pid_t> player;                       // the account's player's process id
  std::vector<PlayerThread> playerThreads;
  std::vector<SettingsFile> settingsFiles;
  // What the player's supervision (tonewell --player) recorded since boot;
  // nothing when it has not run. `now` in the record's seconds since boot.
  std::optional<PlayerRecord> supervision;
  long now = 0;
};
