// SPDX-License-Identifier: MIT
#include "check/irq_thread_judge.h"

#include <sched.h>

#include <algorithm>

#include "appliance/cpu_layout.h"
#include "check/proc_text.h"
#include "interrupts/cpu_mask.h"

namespace {

// Judges one USB interrupt thread by its CPUs and its scheduling, and words the result as phrases,
// a state and a summary. The two checks are independent, so a thread can earn a phrase from each.
// The state follows from the list of differences, so the two agree.
bool onUsbCpu(const IrqThread& thread) {
  return thread.cpus == std::vector<int>{kUsbIrqCpu};
}

// CPUs that could not be read equal no list, so an immovable thread with unknown CPUs counts as
// kept by the board.
bool keptByBoard(const IrqThread& thread) {
  return !thread.movable && !onUsbCpu(thread);
}

std::string cpusOf(const IrqThread& thread) {
  return thread.cpus ? cpusNamed(*thread.cpus) : "CPUs unknown";
}

std::string scheduling(const IrqThread& thread) {
  return policyName(thread.policy) + " " + std::to_string(thread.priority);
}

}  // namespace

std::vector<std::string> irqThreadDifferences(const IrqThread& thread, int others) {
  std::vector<std::string> differences;
  const std::string name = "interrupt thread " + thread.name;
  if (keptByBoard(thread)) {
    // Unknown CPUs count as reaching the player, since nothing shows that the thread stays off its
    // CPU.
    const bool reachesPlayer = !thread.cpus || std::find(thread.cpus->begin(), thread.cpus->end(),
                                                         kPlayerCpu) != thread.cpus->end();
    if (reachesPlayer)
      differences.push_back(name + " kept by the board on " + cpusOf(thread) +
                            ", the player's CPU " + std::to_string(kPlayerCpu) + " among them");
  } else if (!onUsbCpu(thread)) {
    differences.push_back(name + " on " + cpusOf(thread) + ", not " + std::to_string(kUsbIrqCpu) +
                          " only");
  }
  // An equal priority is not enough: with the others at 50, FIFO 50 differs and FIFO 51 passes.
  if (thread.policy != SCHED_FIFO || thread.priority <= others)
    differences.push_back(name + " at " + scheduling(thread) +
                          ", not above the other interrupt threads on CPU " +
                          std::to_string(kUsbIrqCpu) + " (" + std::to_string(others) + ")");
  return differences;
}

std::string irqThreadState(const IrqThread& thread, int others) {
  if (!irqThreadDifferences(thread, others).empty())
    return "differs";
  return keptByBoard(thread) ? "board" : "ok";
}

std::string irqThreadPhrase(const IrqThread& thread) {
  return thread.name + (keptByBoard(thread) ? " kept by the board on " : " on ") + cpusOf(thread) +
         " at " + scheduling(thread);
}
