// SPDX-License-Identifier: MIT
#include "check/check_report.h"

#include <algorithm>

#include "check/check_judge.h"
#include "check/irq_delivery.h"
#include "check/irq_thread_judge.h"
#include "check/proc_text.h"
#include "check/read_irq.h"
#include "check/sched_waits.h"
#include "interrupts/cpu_mask.h"
#include "interrupts/usb_host_lines.h"
#include "util/text.h"

namespace {

const char kNone[] = "-";
const char kUnknown[] = "?";

std::string verdict(bool inPlace) {
  return inPlace ? "ok" : "differs";
}

// The handlers' names, and the sound cards of the line's controller: where
// the audio path's interrupt lands.
std::string interruptName(const UsbInterrupt& interrupt) {
  std::string name = interrupt.device;
  for (const std::string& card : interrupt.dacCards)
    name += " (DAC hw:CARD=" + card + ")";
  return name;
}

std::vector<std::string> interruptRow(const UsbInterrupt& interrupt) {
  // Where the line fires, as the judgement found it, beside its mask.
  const DeliveryVerdict delivery = judgeDelivery(interrupt);
  const bool known = delivery.delivery != Delivery::unreadable &&
                     !(delivery.delivery == Delivery::keptByBoard && delivery.cpus.empty());
  return {"irq",
          interrupt.number,
          known ? formatCpuList(delivery.cpus) : kUnknown,
          interrupt.cpus ? interrupt.mask : kUnknown,
          kNone,
          kNone,
          kNone,
          deliveryState(delivery),
          interruptName(interrupt)};
}

// A thread's row: what it is, its id, CPUs and mask, policy and priority,
// user, state and name.
std::vector<std::string> taskRow(const std::string& what, pid_t id,
                                 const std::optional<std::vector<int>>& cpus, int policy,
                                 int priority, const std::string& user, const std::string& state,
                                 const std::string& name) {
  return {what,
          std::to_string(id),
          cpus ? formatCpuList(*cpus) : kUnknown,
          cpus ? formatCpuMask(*cpus) : kUnknown,
          policyName(policy),
          std::to_string(priority),
          user,
          state,
          name};
}

std::vector<std::string> irqThreadRow(const IrqThread& thread, int others) {
  return taskRow("irq-thread", thread.pid, thread.cpus, thread.policy, thread.priority, kNone,
                 irqThreadState(thread, others), thread.name);
}

// Under the table, one line for each USB interrupt: the verdict and what it
// rests on.
std::string deliveryLines(const TuningState& state) {
  std::string lines;
  for (const UsbInterrupt& interrupt : state.usbInterrupts)
    lines += printableText(deliveryPhraseForPlayer(interrupt, judgeDelivery(interrupt)) + "; " +
                           deliveryFacts(interrupt, kDeliveryWindowMs)) +
             "\n";
  return lines;
}

std::vector<std::string> threadRow(const PlayerThread& thread, const TuningState& state) {
  return taskRow("thread", thread.id, thread.cpus, thread.policy, thread.priority,
                 threadUser(thread, state.account), verdict(playerThreadInPlace(thread, state)),
                 thread.name);
}

// Where the thread stands in the order, as the order judge has it.
std::string orderCell(const PlayerThread& thread, const TuningState& state) {
  const std::optional<bool> inPlace = threadOrderInPlace(thread, state);
  if (!inPlace)
    return kNone;
  if (!*inPlace)
    return "differs";
  return threadRole(thread, state) == ThreadRole::output ? "above" : "below";
}

// The player's threads by role: where each stands in the order, and how long
// it has waited for its CPU; then a line where the player has no output
// thread, and one for each count the kernel did not keep or got wrong.
// Empty without threads.
std::string orderReport(const TuningState& state) {
  if (state.playerThreads.empty())
    return "";
  std::vector<std::vector<std::string>> rows = {{"THREAD", "ROLE", "ORDER", "LONGEST", "WAITED"}};
  bool longestUnkept = false, longestUnsure = false, totalUnkept = false, noOutput = true;
  for (const PlayerThread& thread : state.playerThreads) {
    // One wait cannot be longer than all of them together.
    const bool unsure =
        thread.longestWaitNs && thread.waitedNs && *thread.longestWaitNs > *thread.waitedNs;
    rows.push_back({std::to_string(thread.id), roleName(threadRole(thread, state)),
                    orderCell(thread, state), unsure ? "unsure" : waitText(thread.longestWaitNs),
                    waitText(thread.waitedNs)});
    longestUnkept = longestUnkept || !thread.longestWaitNs;
    longestUnsure = longestUnsure || unsure;
    totalUnkept = totalUnkept || !thread.waitedNs;
    noOutput = noOutput && threadRole(thread, state) != ThreadRole::output;
  }
  std::string report = alignedTable(rows);
  if (noOutput)
    report += std::string(kNoOutputThreadLine) + "\n";
  if (longestUnkept)
    report += std::string(kLongestWaitUnkeptLine) + "\n";
  if (longestUnsure)
    report += std::string(kLongestWaitUnsureLine) + "\n";
  if (totalUnkept)
    report += std::string(kTotalWaitUnkeptLine) + "\n";
  return report;
}

}  // namespace

std::string alignedTable(const std::vector<std::vector<std::string>>& rows) {
  // Names come from the kernel and from other programs (an interrupt's device,
  // a thread's name): a control character in one could move the cursor or
  // rewrite what the owner reads.
  std::vector<std::vector<std::string>> shown;
  for (const auto& row : rows) {
    shown.emplace_back();
    for (const std::string& cell : row)
      shown.back().push_back(printableText(cell));
  }
  std::vector<size_t> widths;
  for (const auto& row : shown) {
    widths.resize(std::max(widths.size(), row.size()));
    for (size_t column = 0; column < row.size(); ++column)
      widths[column] = std::max(widths[column], row[column].size());
  }
  std::string table;
  for (const auto& row : shown) {
    std::string line;
    for (size_t column = 0; column < row.size(); ++column) {
      line += row[column];
      if (column + 1 < row.size())
        line += std::string(widths[column] - row[column].size() + 2, ' ');
    }
    line.erase(line.find_last_not_of(' ') + 1);
    table += line + "\n";
  }
  return table;
}

std::string durationText(long seconds) {
  if (seconds < 0)
    seconds = 0;
  const long hours = seconds / 3600, minutes = seconds / 60 % 60, rest = seconds % 60;
  const auto two = [](long n) { return (n < 10 ? "0" : "") + std::to_string(n); };
  if (hours > 0)
    return std::to_string(hours) + " h " + two(minutes) + " min";
  if (minutes > 0)
    return std::to_string(minutes) + " min " + two(rest) + " s";
  return std::to_string(rest) + " s";
}

std::string supervisionLine(const PlayerRecord& record, long now, bool playerFound) {
  const long restarts = record.births > 0 ? record.births - 1 : 0;
  std::string line = "Supervised player: started " + std::to_string(record.births) +
                     (record.births == 1 ? " time" : " times") + " since boot (" +
                     std::to_string(restarts) + (restarts == 1 ? " restart" : " restarts") + "); ";
  line += record.running && playerFound ? "running for " + durationText(now - record.bornAt)
                                        : std::string("not running");
  line += "; last end: " + (record.lastEnd.empty() ? std::string("none") : record.lastEnd) + ".";
  return line;
}

std::string tuningReport(const TuningState& state) {
  std::vector<std::vector<std::string>> rows = {
      {"WHAT", "ID", "CPUS", "MASK", "POLICY", "PRIORITY", "USER", "STATE", "NAME"}};
  for (const UsbInterrupt& interrupt : state.usbInterrupts)
    rows.push_back(interruptRow(interrupt));
  for (const IrqThread& thread : state.usbIrqThreads)
    rows.push_back(irqThreadRow(thread, state.otherIrqThreadPriority));
  if (!state.player)
    rows.push_back(
        {"player", kNone, kNone, kNone, kNone, kNone, state.account.name, "absent", "squeezelite"});
  for (const PlayerThread& thread : state.playerThreads)
    rows.push_back(threadRow(thread, state));
  for (const SettingsFile& file : state.settingsFiles)
    rows.push_back({"settings", kNone, kNone, kNone, kNone, kNone, kNone,
                    file.exists ? "present" : "absent", file.path});
  std::string report = alignedTable(rows) + deliveryLines(state) + orderReport(state);
  if (state.supervision)
    report +=
        printableText(supervisionLine(*state.supervision, state.now, state.player.has_value())) +
        "\n";
  return report + printableText(summaryLine(state, tuningDifferences(state))) + "\n";
}
