// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "util/debug_log.h"
#include "util/machine.h"
#include "util/outcome.h"

// Threaded interrupts (a real-time kernel, or threadirqs on the kernel's
// command line): each handler runs in a kernel thread "irq/N-name" under
// SCHED_FIFO 50 by default, all of them alike. How soon the DAC's transfers
// are served on CPU 2 then depends on its controller's thread coming before
// the others there.

struct IrqThread {
  pid_t pid = 0;
  std::string name;  // "irq/26-xhci_hcd"
  std::string irq;   // the interrupt it serves, "26"
  int policy = 0;
  int priority = 0;
  bool movable = true;                   // false when the kernel lets nobody change its CPUs
  std::optional<std::vector<int>> cpus;  // where it may run; nothing when unreadable
};

// The interrupt number in an interrupt thread's name: "irq/26-xhci_hcd" gives
// "26", "irq/24-s-pciehp" (a secondary handler's) "24"; empty for any other
// name.
std::string threadIrq(const std::string& name);

// The interrupt threads of `machine`, in process id order: its kernel
// threads named for an interrupt. A process of an account's that names
// itself so is none of them. Only reads.
std::vector<IrqThread> readIrqThreads(const Machine& machine = thisMachine());

// The threads of `threads` that serve an interrupt of `irqs`, and those that
// do not.
std::vector<IrqThread> threadsServing(const std::vector<IrqThread>& threads,
                                      const std::vector<std::string>& irqs, bool serving = true);

// The highest real-time priority among `others` that may run on the USB
// interrupt CPU; 0 when none may.
int highestPriorityOnUsbCpu(const std::vector<IrqThread>& others);

// How far the USB host controllers' threads are put above the others.
inline constexpr int kIrqThreadLead = 10;

// The priority the start gives the USB host controllers' interrupt threads,
// under SCHED_FIFO: kIrqThreadLead above both the highest priority among the
// other interrupt threads that may run on CPU 2 and the player's real-time
// priority, and at most 99, the highest the kernel has.
int usbThreadPriority(int highestOther, int playerPriority);

// Debug lines of the raising, one for each USB host controller's thread:
// kIrqThreadTag, its name, then where it runs (kThreadOnUsbCpu, or
// kKeptByBoard and the refusal's error) and its scheduling
// (kThreadPriority and the priority, or kNotRaised and the error).
inline constexpr const char* kIrqThreadTag = "#raiseIrqThreads# ";
inline constexpr const char* kThreadOnUsbCpu = " on CPU 2";
inline constexpr const char* kThreadPriority = ", FIFO ";
inline constexpr const char* kNotRaised = ", priority not raised (";

// The line for thread `name` from the outcomes of pinning it and of raising
// it to `priority`.
std::string threadOutcome(const std::string& name, const Outcome& pinned, const Outcome& raised,
                          int priority);

// What the start does to the interrupt threads of `machine`: the threads of
// its USB host controllers' interrupts (as /proc/interrupts names them), and
// the priority they are raised to, usbThreadPriority of the other interrupt
// threads that may run on the USB interrupt CPU and `playerPriority`, the
// player's real-time priority. Only reads.
struct UsbThreadRaise {
  std::vector<IrqThread> threads;
  int priority = 0;
};
UsbThreadRaise usbThreadRaise(int playerPriority, const Machine& machine = thisMachine());

// Pins each thread of this machine's usbThreadRaise to the USB interrupt
// CPU, where the kernel lets it, and raises it to its priority under
// SCHED_FIFO; every other interrupt thread stays as it was. Only this
// machine: the kernel's calls name threads by ids, and the ids of a tree of
// a test's own would name this machine's processes. Reports nothing to its
// caller; logs each thread to `log`.
void raiseUsbIrqThreads(const DebugLog& log, int playerPriority);
