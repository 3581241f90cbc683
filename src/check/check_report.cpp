// SPDX-License-Identifier: MIT
#include "check/check_report.h"

#include <algorithm>

#include "check/check_judge.h"
#include "check/proc_text.h"
#include "check/sched_waits.h"
#include "common/text.h"
#include "interrupts/cpu_mask.h"
#include "interrupts/usb_host_lines.h"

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
  const std::string name = interruptName(interrupt);
  // The board routes such a line itself: where it lands is what counts.
  if (interrupt.fixedByBoard)
    return {"irq",
            interrupt.number,
            interrupt.landsOn.empty() ? kUnknown : formatCpuList(interrupt.landsOn),
            interrupt.cpus ? interrupt.mask : kUnknown,
            kNone,
            kNone,
            kNone,
            usbInterruptInPlace(interrupt) ? "board" : "differs",
            name};
  if (!interrupt.cpus)
    return {"irq", interrupt.number, kUnknown, kUnknown, kNone, kNone, kNone, "unreadable", name};
  return {"irq",
          interrupt.number,
          formatCpuList(*interrupt.cpus),
          interrupt.mask,
          kNone,
          kNone,
          kNone,
          verdict(usbInterruptInPlace(interrupt)),
          name};
}

std::vector<std::string> threadRow(const PlayerThread& thread, const TuningState& state) {
  return {"thread",
          std::to_string(thread.id),
          thread.cpus ? formatCpuList(*thread.cpus) : kUnknown,
          thread.cpus ? formatCpuMask(*thread.cpus) : kUnknown,
          policyName(thread.policy),
          std::to_string(thread.priority),
          threadUser(thread, state.account),
          verdict(playerThreadInPlace(thread, state)),
          thread.name};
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

std::string tuningReport(const TuningState& state) {
  std::vector<std::vector<std::string>> rows = {
      {"WHAT", "ID", "CPUS", "MASK", "POLICY", "PRIORITY", "USER", "STATE", "NAME"}};
  for (const UsbInterrupt& interrupt : state.usbInterrupts)
    rows.push_back(interruptRow(interrupt));
  if (!state.player)
    rows.push_back(
        {"player", kNone, kNone, kNone, kNone, kNone, state.account.name, "absent", "squeezelite"});
  for (const PlayerThread& thread : state.playerThreads)
    rows.push_back(threadRow(thread, state));
  for (const SettingsFile& file : state.settingsFiles)
    rows.push_back({"settings", kNone, kNone, kNone, kNone, kNone, kNone,
                    file.exists ? "present" : "absent", file.path});
  return alignedTable(rows) + orderReport(state) +
         printableText(summaryLine(state, tuningDifferences(state))) + "\n";
}
