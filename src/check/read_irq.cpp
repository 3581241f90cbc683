// SPDX-License-Identifier: MIT
#include "check/read_irq.h"

#include <chrono>
#include <sstream>
#include <thread>

#include "check/usb_sound.h"
#include "interrupts/cpu_mask.h"
#include "interrupts/usb_host_lines.h"
#include "util/read_text.h"

namespace {

// Takes two readings of the interrupt table a window apart, joins them by line number with each
// line's affinity files, and then sorts the interrupt threads by whether they serve those lines.
// An unreadable table is parsed as empty text, and `readable` tells the two apart.
// readUsbIrqThreads takes its numbers from state.usbInterrupts, so that list must be filled first.
std::vector<UsbInterruptLine> readLines(const Machine& machine, bool& readable) {
  const std::optional<std::string> table = readText(interruptsPath(machine));
  readable = table.has_value();
  std::istringstream lines(table.value_or(""));
  return parseUsbInterruptLines(lines);
}

}  // namespace

std::vector<unsigned long long> countGrowth(const std::vector<unsigned long long>& before,
                                            const std::vector<unsigned long long>& after) {
  std::vector<unsigned long long> growth;
  for (size_t cpu = 0; cpu < after.size(); ++cpu) {
    // A CPU missing from the first reading counts from 0: {5, 9} and then {8, 4, 2} give {3, 0,
    // 2}.
    const unsigned long long was = cpu < before.size() ? before[cpu] : 0;
    // Compared before subtracting, because an unsigned difference below zero would wrap to a huge
    // growth.
    growth.push_back(after[cpu] > was ? after[cpu] - was : 0);
  }
  return growth;
}

std::vector<UsbInterrupt> readUsbInterrupts(const Machine& machine, int windowMs, bool& readable) {
  std::vector<UsbInterrupt> found;
  for (const UsbInterruptLine& line : readLines(machine, readable)) {
    UsbInterrupt interrupt;
    interrupt.number = line.number;
    interrupt.device = line.device;
    interrupt.mask = firstLineOf(affinityPath(line.number, machine));
    interrupt.cpus = parseCpuMask(interrupt.mask);
    const std::string effective = effectiveAffinityPath(line.number, machine);
    // Without the file `effective` stays unset, which is kept apart from an empty list.
    if (fileExists(effective))
      interrupt.effective = parseCpuList(firstLineOf(effective));
    interrupt.boardMayKeep = boardMayKeep(line.source);
    interrupt.counts = line.counts;
    found.push_back(interrupt);
  }
  if (!found.empty()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(windowMs));
    // Kept apart from `readable`, which speaks for the first reading; if the second fails, growth
    // stays empty.
    bool again = false;
    for (const UsbInterruptLine& line : readLines(machine, again))
      for (UsbInterrupt& interrupt : found)
        if (interrupt.number == line.number)
          interrupt.growth = countGrowth(interrupt.counts, line.counts);
  }
  markDacLines(found, readUsbSoundCards(machine));
  return found;
}

void readUsbIrqThreads(const Machine& machine, TuningState& state) {
  std::vector<std::string> irqs;
  for (const UsbInterrupt& interrupt : state.usbInterrupts)
    irqs.push_back(interrupt.number);
  const std::vector<IrqThread> threads = readIrqThreads(machine);
  state.usbIrqThreads = threadsServing(threads, irqs);
  state.otherIrqThreadPriority = highestPriorityOnUsbCpu(threadsServing(threads, irqs, false));
}
