// SPDX-License-Identifier: MIT
#include "check/check_report.h"

#include <algorithm>

#include "check/check_judge.h"
#include "check/proc_text.h"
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

std::vector<std::string> threadRow(const PlayerThread& thread, const PlayerAccount& account) {
  return {"thread",
          std::to_string(thread.id),
          thread.cpus ? formatCpuList(*thread.cpus) : kUnknown,
          thread.cpus ? formatCpuMask(*thread.cpus) : kUnknown,
          policyName(thread.policy),
          std::to_string(thread.priority),
          threadUser(thread, account),
          verdict(playerThreadInPlace(thread, account)),
          thread.name};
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
  if (!state.player)
    rows.push_back(
        {"player", kNone, kNone, kNone, kNone, kNone, state.account.name, "absent", "squeezelite"});
  for (const PlayerThread& thread : state.playerThreads)
    rows.push_back(threadRow(thread, state.account));
  for (const SettingsFile& file : state.settingsFiles)
    rows.push_back({"settings", kNone, kNone, kNone, kNone, kNone, kNone,
                    file.exists ? "present" : "absent", file.path});
  std::string report = alignedTable(rows);
  if (state.supervision)
    report +=
        printableText(supervisionLine(*state.supervision, state.now, state.player.has_value())) +
        "\n";
  return report + printableText(summaryLine(state, tuningDifferences(state))) + "\n";
}
