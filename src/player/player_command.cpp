// SPDX-License-Identifier: MIT
#include "player/player_command.h"

#include "player/player_setting_rows.h"
#include "util/debug_log.h"

namespace {

bool isPassed(const PlayerSettingRow& row, const std::string& value) {
  switch (row.passed) {
    case Passed::always: return true;
    case Passed::whenGiven: return !value.empty();
    case Passed::asOptions: return hasAdditionalOptions(value);
  }
  // Reached when `passed` matches none of the cases above; such a row is left out of the command
  // line.
  return false;
}

}  // namespace

bool hasAdditionalOptions(const std::string& options) {
  return options.size() >= 3;
}

std::string buildCommand(const PlayerConfig& config, const DebugLog& log) {
  std::string command = "squeezelite -z -D";
  // One walk over the rows per group, so the group outranks the row order: Output is the first
  // row, yet its -o comes after -p, because -p belongs to Passed::always.
  for (const Passed passed : {Passed::always, Passed::whenGiven, Passed::asOptions}) {
    for (const PlayerSettingRow& row : playerSettingRows()) {
      const std::string& value = config.*row.field;
      if (row.passed != passed || !isPassed(row, value))
        continue;
      // Further options carry their own flags, so the row's flag is not used for them.
      command +=
          passed == Passed::asOptions ? " " + value : " " + std::string(row.flag) + " " + value;
    }
  }
  debugLog(log, kBuildCommandLine + command);
  return command;
}
