// SPDX-License-Identifier: MIT
#include "interrupts/irq_threads.h"

#include <sched.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "appliance/cpu_layout.h"
#include "interrupts/cpu_mask.h"
#include "interrupts/irq_affinity.h"
#include "interrupts/usb_host_lines.h"
#include "util/decimal.h"
#include "util/read_text.h"
#include "util/task_stat.h"

namespace fs = std::filesystem;

namespace {

// The highest priority the kernel gives a real-time thread.
const int kTopPriority = 99;

// The CPUs of the Cpus_allowed_list line of a /proc/PID/status text.
std::optional<std::vector<int>> allowedCpus(const std::string& status) {
  // Returns nothing when the line is missing or malformed, which highestPriorityOnUsbCpu takes as
  // "may run anywhere".
  std::istringstream lines(status);
  const std::string key = "Cpus_allowed_list:";
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(key, 0) == 0) {
      const size_t value = line.find_first_not_of(" \t", key.size());
      // A key with no value is passed on as empty text, which parses as a known set of no CPU, not
      // as an unknown one.
      return parseCpuList(value == std::string::npos ? "" : line.substr(value));
    }
  return std::nullopt;
}

// Threads under other policies, SCHED_DEADLINE among them, do not count towards the priority the
// USB threads have to beat.
bool realTime(int policy) {
  return policy == SCHED_FIFO || policy == SCHED_RR;
}

// The USB host controllers' interrupt numbers of `machine`.
std::vector<std::string> usbIrqs(const Machine& machine) {
  // An unreadable table reads as empty and gives no interrupts, so no thread is then chosen for
  // raising.
  std::istringstream table(readText(interruptsPath(machine)).value_or(""));
  std::vector<std::string> irqs;
  for (const std::string& entry : usbHostEntries(table))
    if (isInterruptNumber(entry))
      irqs.push_back(entry);
  return irqs;
}

}  // namespace

// Takes the number between "irq/" and the first dash after it: "irq/16-ehci_hcd" gives "16". The
// empty string means that the name is not one of an interrupt's thread, and readIrqThreads skips
// such tasks.
std::string threadIrq(const std::string& name) {
  const std::string prefix = "irq/";
  if (name.rfind(prefix, 0) != 0)
    return {};
  const size_t dash = name.find('-', prefix.size());
  if (dash == std::string::npos)
    return {};
  const std::string irq = name.substr(prefix.size(), dash - prefix.size());
  return isInterruptNumber(irq) ? irq : std::string();
}

std::vector<IrqThread> readIrqThreads(const Machine& machine) {
  std::vector<IrqThread> threads;
  std::error_code error;
  // With the error code passed, a /proc that cannot be opened gives an iterator already at its
  // end, and so an empty list instead of an exception.
  for (const auto& entry : fs::directory_iterator(onMachine(machine, "/proc"), error)) {
    const std::string pid = entry.path().filename().string();
    if (!isDecimalDigits(pid))
      continue;
    // A task can end between the listing and this read, so an entry whose stat does not parse is
    // passed over and the scan goes on.
    const std::optional<TaskStat> stat = parseTaskStat(firstLineOf(entry.path() / "stat"));
    // Only the kernel's own threads: anyone may give a process such a name.
    if (!stat || (stat->flags & kKernelThreadFlag) == 0 || threadIrq(stat->name).empty())
      continue;
    // The lower bound matters: the scheduler calls in raiseUsbIrqThreads take pid 0 as the calling
    // thread itself. The upper bound keeps the cast to pid_t in range.
    const std::optional<unsigned long long> id = parseWholeNumber(pid, 1, 1u << 30);
    if (!id)
      continue;
    threads.push_back({static_cast<pid_t>(*id), stat->name, threadIrq(stat->name), stat->policy,
                       stat->priority, (stat->flags & kNoSetAffinityFlag) == 0,
                       allowedCpus(readText(entry.path() / "status").value_or(""))});
  }
  // Directory order is not specified; sorting by pid gives a repeatable order for the log.
  std::sort(threads.begin(), threads.end(),
            [](const IrqThread& a, const IrqThread& b) { return a.pid < b.pid; });
  return threads;
}

// `serving` picks the side: true keeps the threads whose interrupt is in `irqs`, false keeps all
// others. The two results never overlap, and both keep the order of `threads`.
std::vector<IrqThread> threadsServing(const std::vector<IrqThread>& threads,
                                      const std::vector<std::string>& irqs, bool serving) {
  std::vector<IrqThread> chosen;
  for (const IrqThread& thread : threads)
    if ((std::find(irqs.begin(), irqs.end(), thread.irq) != irqs.end()) == serving)
      chosen.push_back(thread);
  return chosen;
}

// Returns 0 when no real-time thread can run on the USB CPU, which leaves the player's priority to
// decide in usbThreadPriority.
int highestPriorityOnUsbCpu(const std::vector<IrqThread>& others) {
  int highest = 0;
  for (const IrqThread& thread : others) {
    // A thread whose CPUs are unknown may be on CPU 2.
    const bool mayRunThere = !thread.cpus || std::find(thread.cpus->begin(), thread.cpus->end(),
                                                       kUsbIrqCpu) != thread.cpus->end();
    if (mayRunThere && realTime(thread.policy))
      highest = std::max(highest, thread.priority);
  }
  return highest;
}

// Puts the lead on top of the higher of the two priorities: with 50 and 70 it is added to 70. The
// cap keeps the result within what sched_setscheduler accepts, so next to a thread already at 99
// the USB threads can only draw level.
int usbThreadPriority(int highestOther, int playerPriority) {
  return std::min(kTopPriority, std::max(highestOther, playerPriority) + kIrqThreadLead);
}

// Pinning and raising are reported separately, since either can fail while the other succeeds.
std::string threadOutcome(const std::string& name, const Outcome& pinned, const Outcome& raised,
                          int priority) {
  std::string line = kIrqThreadTag + name;
  line += pinned.done ? std::string(kThreadOnUsbCpu) : kKeptByBoard + pinned.reason + ")";
  line +=
      raised.done ? kThreadPriority + std::to_string(priority) : kNotRaised + raised.reason + ")";
  return line;
}

// Both halves come from one reading of the threads. The USB threads are left out of the maximum,
// so calling this again after a raise does not add the lead to their own raised priority and climb
// each time.
UsbThreadRaise usbThreadRaise(int playerPriority, const Machine& machine) {
  const std::vector<std::string> irqs = usbIrqs(machine);
  const std::vector<IrqThread> threads = readIrqThreads(machine);
  return {threadsServing(threads, irqs),
          usbThreadPriority(highestPriorityOnUsbCpu(threadsServing(threads, irqs, false)),
                            playerPriority)};
}

void raiseUsbIrqThreads(const DebugLog& log, int playerPriority) {
  // The priority is settled before any thread is changed, so every USB thread gets the same one.
  const UsbThreadRaise raise = usbThreadRaise(playerPriority, thisMachine());
  const int priority = raise.priority;
  for (const IrqThread& thread : raise.threads) {
    cpu_set_t usbCpu;
    CPU_ZERO(&usbCpu);
    CPU_SET(kUsbIrqCpu, &usbCpu);
    // A thread the kernel keeps where it is (PF_NO_SETAFFINITY) refuses
    // with EINVAL; the kernel moves it with its interrupt itself, if at all.
    const Outcome pinned = callOutcome(sched_setaffinity(thread.pid, sizeof usbCpu, &usbCpu));
    const sched_param param{.sched_priority = priority};
    // Tried even when pinning failed: a thread that stays on its CPU still gains from the higher
    // priority. A failure only shows in the log line, and the loop goes on to the next thread.
    const Outcome raised = callOutcome(sched_setscheduler(thread.pid, SCHED_FIFO, &param));
    debugLog(log, threadOutcome(thread.name, pinned, raised, priority));
  }
}
