// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "appliance/player_account.h"
#include "appliance/player_record.h"
#include "interrupts/irq_threads.h"
#include "util/outcome.h"
#include "util/status_users.h"

// What --check finds on the machine, read from /proc and the file system. CPU
// sets are lists of CPU numbers, counted from 0, in ascending order.

struct UsbInterrupt {
  std::string number;                    // as /proc/interrupts gives it
  std::string device;                    // the handlers' names, e.g. ehci_hcd:usb3
  std::string mask;                      // smp_affinity as the kernel shows it
  std::optional<std::vector<int>> cpus;  // nothing when the mask is unreadable
  // Where the kernel delivers it, as effective_affinity_list says; nothing
  // where the kernel keeps no such list (or it cannot be read). An empty list
  // is a chip that took the mask without saying where the line goes.
  std::optional<std::vector<int>> effective;
  // Set when the line comes from a chip whose kernel may refuse its mask and
  // keep it where the board sends it (boardMayKeep).
  bool boardMayKeep = false;
  // How often it had fired on each CPU, from CPU 0, at the first reading, and
  // how much each count grew until the second (empty when not read again).
  std::vector<unsigned long long> counts;
  std::vector<unsigned long long> growth;
  std::vector<std::string> dacCards;  // the ids of the USB sound cards it serves
};

struct PlayerThread {
  pid_t id = 0;
  std::string name;                      // the thread's name (comm)
  std::optional<std::vector<int>> cpus;  // nothing when they cannot be read
  int policy = 0;                        // SCHED_OTHER, SCHED_FIFO, SCHED_RR, ...
  int priority = 0;                      // the real-time priority, 0 for others
  std::optional<TaskUsers> users;        // nothing when they cannot be read
  // How long it has waited for a CPU since it started, in ns, all told and
  // at the longest; nothing where the kernel keeps no count (see
  // sched_waits.h).
  std::optional<unsigned long long> waitedNs;
  std::optional<unsigned long long> longestWaitNs;
};

struct SettingsFile {
  std::string path;
  bool exists = false;
};

struct TuningState {
  bool interruptsReadable = false;
  std::vector<UsbInterrupt> usbInterrupts;
  // The USB host controllers' interrupt threads (threaded interrupts only),
  // and the highest real-time priority among the other interrupt threads
  // that may run on the USB interrupt CPU.
  std::vector<IrqThread> usbIrqThreads;
  int otherIrqThreadPriority = 0;
  PlayerAccount account;  // the player account, root when the machine has none
  Outcome accountUsable;  // whether the machine's entry can be used, and why not
  std::vector<std::string> accountPrivilegedGroups;  // see privilegedGroups
  std::optional<pid_t> player;                       // the account's player's process id
  std::vector<PlayerThread> playerThreads;
  std::vector<SettingsFile> settingsFiles;
  // What the player's supervision (tonewell --player) recorded since boot;
  // nothing when it has not run. `now` in the record's seconds since boot.
  std::optional<PlayerRecord> supervision;
  long now = 0;
};
