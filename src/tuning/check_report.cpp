/*
 * Formats a gathered tuning state as a text table with a summary line below it. tuningReport
 * collects the rows under one heading: interrupts, then the player, then settings files. The row
 * helpers take their verdicts from the judging functions, and alignedTable sizes the columns only
 * once the rows are complete. Cells are matched to headings by position alone, so a new column
 * must be added to the heading and to every kind of row.
 */
#include "tuning/check_report.h"

#include <algorithm>

#include "tuning/check_judge.h"
#include "tuning/proc_text.h"

namespace {

const char kNone[] = "-";
const char kUnknown[] = "?";

std::string verdict(bool inPlace) {
  return inPlace ? "ok" : "differs";
}

std::vector<std::string> interruptRow(const UsbInterrupt& interrupt) {
  // Without a CPU list there is nothing to judge, so the row says unreadable instead of ok or
  // differs.
  if (!interrupt.cpus)
    return {
        "irq", interrupt.number, kUnknown,         kUnknown, kNone, kNone,
        kNone, "unreadable",     interrupt.device,
    };
  return {"irq",
          interrupt.number,
          formatCpuList(*interrupt.cpus),
          interrupt.mask,
          kNone,
          kNone,
          kNone,
          verdict(usbInterruptInPlace(interrupt)),
          interrupt.device};
}

std::vector<std::string> threadRow(const PlayerThread& thread, const PlayerAccount& account) {
  // Unknown CPUs blank only their own two cells; the thread is still judged.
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
  std::vector<size_t> widths;
  for (const auto& row : rows) {
    // Taking the larger size keeps a short row from dropping columns that an earlier row opened.
    widths.resize(std::max(widths.size(), row.size()));
    for (size_t column = 0; column < row.size(); ++column)
      widths[column] = std::max(widths[column], row[column].size());
  }
  std::string table;
  for (const auto& row : rows) {
    std::string line;
    for (size_t column = 0; column < row.size(); ++column) {
      line += row[column];
      // Under a column 8 wide, "45" is followed by 8 blanks: 6 to fill and 2 as the gap.
      if (column + 1 < row.size())
        line += std::string(widths[column] - row[column].size() + 2, ' ');
    }
    // An empty last cell would leave the gap before it at the line's end. For a line without any
    // text, npos + 1 wraps to 0 and the whole line is cleared.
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
    rows.push_back(threadRow(thread, state.account));
  for (const SettingsFile& file : state.settingsFiles)
    rows.push_back({"settings", kNone, kNone, kNone, kNone, kNone, kNone,
                    file.exists ? "present" : "absent", file.path});
  return alignedTable(rows) + summaryLine(state, tuningDifferences(state)) + "\n";
}
