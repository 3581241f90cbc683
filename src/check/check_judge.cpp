// SPDX-License-Identifier: MIT
#include "check/check_judge.h"

#include <sched.h>

#include <algorithm>

#include "appliance/cpu_layout.h"
#include "check/irq_delivery.h"
#include "check/irq_thread_judge.h"
#include "check/proc_text.h"
#include "interrupts/cpu_mask.h"
#include "interrupts/usb_host_lines.h"
#include "util/thread_order.h"

namespace {

bool onlyOn(const std::optional<std::vector<int>>& cpus, int cpu) {
  return cpus && *cpus == std::vector<int>{cpu};
}

bool isRealTime(int policy) {
  return policy == SCHED_RR || policy == SCHED_FIFO;
}

// Where a thread stands among the player's: its real-time priority, 0 below
// every real-time thread.
int rank(const PlayerThread& thread) {
  return isRealTime(thread.policy) ? thread.priority : 0;
}

std::vector<const PlayerThread*> outputThreads(const TuningState& state) {
  std::vector<const PlayerThread*> found;
  for (const PlayerThread& thread : state.playerThreads)
    if (threadRole(thread, state) == ThreadRole::output)
      found.push_back(&thread);
  return found;
}

// The policies a start leaves the player's threads under: RR, which it
// gives, and FIFO, which the player gives its own output thread; the normal
// policy for the others where the output threads are where the start then
// leaves them (at the lowest real-time priority).
bool hasStartPolicy(const PlayerThread& thread, const TuningState& state) {
  if (isRealTime(thread.policy))
    return true;
  const std::vector<const PlayerThread*> outputs = outputThreads(state);
  return thread.policy == SCHED_OTHER && !outputs.empty() &&
         std::all_of(outputs.begin(), outputs.end(), [](const PlayerThread* output) {
           const std::optional<ThreadPolicy> others = otherThreadsPolicy(output->priority);
           return others && others->policy == SCHED_OTHER;
         });
}

bool runsAs(const PlayerThread& thread, const PlayerAccount& account) {
  return thread.users && thread.users->real == account.uid &&
         thread.users->effective == account.uid;
}

std::string userName(uid_t uid, const PlayerAccount& account) {
  if (uid == account.uid)
    return account.name;
  return uid == 0 ? "root" : std::to_string(uid);
}

std::string counted(size_t count, const std::string& thing) {
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

// "RR 44", "OTHER".
std::string placeOf(const PlayerThread& thread) {
  return policyName(thread.policy) +
         (isRealTime(thread.policy) ? " " + std::to_string(thread.priority) : "");
}

// The departures from the order, after the threads' own: each other thread
// not below the output thread, named with where it stands (an output thread
// not above the others is so for one of them).
void orderDifferences(const TuningState& state, std::vector<std::string>& differences) {
  for (const PlayerThread& thread : state.playerThreads)
    if (threadRole(thread, state) != ThreadRole::output &&
        threadOrderInPlace(thread, state) == false)
      differences.push_back("player thread " + std::to_string(thread.id) + " (" + placeOf(thread) +
                            ") not below the output thread");
}

}  // namespace

bool usbInterruptInPlace(const UsbInterrupt& interrupt) {
  // A line the board will not let go anywhere else is as good as steered
  // while it stays off the player's CPU.
  return !deliveryDiffers(judgeDelivery(interrupt));
}

bool playerThreadInPlace(const PlayerThread& thread, const TuningState& state) {
  return onlyOn(thread.cpus, kPlayerCpu) && hasStartPolicy(thread, state) &&
         runsAs(thread, state.account);
}

ThreadRole threadRole(const PlayerThread& thread, const TuningState& state) {
  if (thread.policy == SCHED_FIFO)
    return ThreadRole::output;
  return state.player && thread.id == *state.player ? ThreadRole::main : ThreadRole::other;
}

std::string roleName(ThreadRole role) {
  switch (role) {
    case ThreadRole::output: return "output";
    case ThreadRole::main: return "main";
    case ThreadRole::other: return "other";
  }
  return "?";
}

std::optional<bool> threadOrderInPlace(const PlayerThread& thread, const TuningState& state) {
  const std::vector<const PlayerThread*> outputs = outputThreads(state);
  if (outputs.empty())
    return std::nullopt;
  if (threadRole(thread, state) != ThreadRole::output)
    return std::all_of(outputs.begin(), outputs.end(), [&thread](const PlayerThread* output) {
      return rank(thread) < rank(*output);
    });
  return std::all_of(state.playerThreads.begin(), state.playerThreads.end(),
                     [&thread, &state](const PlayerThread& other) {
                       return threadRole(other, state) == ThreadRole::output ||
                              rank(other) < rank(thread);
                     });
}

std::string threadUser(const PlayerThread& thread, const PlayerAccount& account) {
  if (!thread.users)
    return "?";
  const std::string real = userName(thread.users->real, account);
  const std::string effective = userName(thread.users->effective, account);
  return real == effective ? real : real + "/" + effective;
}

std::vector<std::string> tuningDifferences(const TuningState& state) {
  std::vector<std::string> differences;
  if (!state.interruptsReadable)
    differences.emplace_back("/proc/interrupts cannot be read");
  for (const UsbInterrupt& interrupt : state.usbInterrupts) {
    const DeliveryVerdict verdict = judgeDelivery(interrupt);
    if (deliveryDiffers(verdict))
      differences.push_back(deliveryPhraseForPlayer(interrupt, verdict));
  }
  for (const IrqThread& thread : state.usbIrqThreads)
    for (const std::string& difference : irqThreadDifferences(thread, state.otherIrqThreadPriority))
      differences.push_back(difference);
  if (!state.accountUsable.done)
    differences.push_back(state.account.name + " account unusable (" + state.accountUsable.reason +
                          ")");
  for (const std::string& group : state.accountPrivilegedGroups)
    differences.push_back(state.account.name + " account in group " + group);
  if (!state.player)
    differences.push_back("no squeezelite process owned by " + state.account.name);
  else if (isRoot(state.account))
    differences.emplace_back("player runs as root");
  for (const PlayerThread& thread : state.playerThreads) {
    const std::string name = "player thread " + std::to_string(thread.id);
    if (!thread.cpus)
      differences.push_back(name + " has no readable CPUs");
    else if (!onlyOn(thread.cpus, kPlayerCpu))
      differences.push_back(name + " on CPUs " + formatCpuList(*thread.cpus) + ", not " +
                            std::to_string(kPlayerCpu) + " only");
    if (!hasStartPolicy(thread, state))
      differences.push_back(name + " not real-time (" + policyName(thread.policy) + ")");
    if (!runsAs(thread, state.account))
      differences.push_back(name + " runs as " + threadUser(thread, state.account));
  }
  orderDifferences(state, differences);
  return differences;
}

std::string summaryLine(const TuningState& state, const std::vector<std::string>& differences) {
  if (differences.empty()) {
    // In place, only an output thread at the lowest real-time priority has
    // the others under the normal policy.
    const bool allRealTime =
        std::all_of(state.playerThreads.begin(), state.playerThreads.end(),
                    [](const PlayerThread& thread) { return isRealTime(thread.policy); });
    size_t steered = 0;
    std::string fixed;  // each line kept or delivered elsewhere, and where
    for (const UsbInterrupt& interrupt : state.usbInterrupts) {
      const DeliveryVerdict verdict = judgeDelivery(interrupt);
      if (verdict.delivery == Delivery::onUsbCpu || verdict.delivery == Delivery::idle)
        ++steered;
      else
        fixed += deliveryPhraseForPlayer(interrupt, verdict) + ", ";
    }
    size_t first = 0;  // interrupt threads on the USB CPU before the others
    for (const IrqThread& thread : state.usbIrqThreads) {
      if (irqThreadState(thread, state.otherIrqThreadPriority) == "ok")
        ++first;
      else
        fixed += irqThreadPhrase(thread) + ", ";
    }
    if (first > 0)
      fixed += counted(first, "USB interrupt thread") + " on CPU " + std::to_string(kUsbIrqCpu) +
               " above the other interrupt threads, ";
    return "Tuning in place: " + counted(steered, "USB interrupt") + " on CPU " +
           std::to_string(kUsbIrqCpu) + " only, " + fixed +
           counted(state.playerThreads.size(), "player thread") + " on CPU " +
           std::to_string(kPlayerCpu) + " only" +
           (allRealTime ? " and real-time." : ", the output thread alone real-time.");
  }
  std::string line = "Tuning differs: ";
  for (size_t i = 0; i < differences.size(); ++i)
    line += (i == 0 ? "" : "; ") + differences[i];
  return line + ".";
}
