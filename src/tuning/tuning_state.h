#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

// What --check finds on the machine, read from /proc and the file system. CPU
// sets are lists of CPU numbers, counted from 0, in ascending order.

struct UsbInterrupt {
  std::string number;                    // as /proc/interrupts gives it
  std::string device;                    // the line's devices, e.g. ehci_hcd:usb3, eth0
  std::string mask;                      // smp_affinity as the kernel shows it
  std::optional<std::vector<int>> cpus;  // nothing when the mask is unreadable
};

struct PlayerThread {
  pid_t id = 0;
  std::string name;                      // the thread's name (comm)
  std::optional<std::vector<int>> cpus;  // nothing when they cannot be read
  int policy = 0;                        // SCHED_OTHER, SCHED_FIFO, SCHED_RR, ...
  int priority = 0;                      // the real-time priority, 0 for others
};

struct SettingsFile {
  std::string path;
  bool exists = false;
};

struct TuningState {
  bool interruptsReadable = false;
  std::vector<UsbInterrupt> usbInterrupts;
  std::optional<pid_t> player;  // the root-owned player's process id
  std::vector<PlayerThread> playerThreads;
  std::vector<SettingsFile> settingsFiles;
};
