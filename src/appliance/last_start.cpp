// SPDX-License-Identifier: MIT
#include "appliance/last_start.h"

#include <sstream>

#include "appliance/config.h"
#include "util/read_text.h"
#include "util/settings_line.h"
#include "util/text.h"
#include "util/whole_file.h"

namespace {

// Keeps a four-line record of how a start ended and turns it back into one line for display.
// recordLastStart adds the time and the boot id and writes the text of lastStartText;
// lastStartLine looks for the same four keys, so a key renamed in one must be renamed in the
// other.
const char kBootIdPath[] = "/proc/sys/kernel/random/boot_id";

const char* handoverText(PlayerHandover player) {
  switch (player) {
    case PlayerHandover::started: return "started";
    case PlayerHandover::failed: return "failed";
    case PlayerHandover::supervised: return "left to its supervisor";
  }
  // Reached only by a value outside the enumeration.
  return "failed";
}

}  // namespace

std::string lastStartPath() {
  return folderOf(kPlayerSettingsPath) + "/last-start";
}

std::string lastStartText(const std::string& how, PlayerHandover player, std::time_t at,
                          const std::string& bootId) {
  std::tm utc{};
  char when[32] = "";
  // When the time cannot be converted, `when` stays empty and the "At=" line is written without a
  // value.
  if (gmtime_r(&at, &utc) != nullptr)
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S UTC", &utc);
  return "Start=" + how + "\nPlayer=" + handoverText(player) + "\nAt=" + when + "\nBoot=" + bootId +
         "\n";
}

std::string currentBootId() {
  return firstLineOf(kBootIdPath);
}

std::string lastStartLine(const std::string& text, const std::string& bootId) {
  if (text.empty())
    return "Last start: none recorded";
  std::string how, player, at, boot;
  std::istringstream in(text);
  applySettingLines(in, {{"Start", &how}, {"Player", &player}, {"At", &at}, {"Boot", &boot}});
  // Two empty ids would compare equal, so a record without an id counts as one of an earlier boot.
  const std::string which = !boot.empty() && boot == bootId ? "this boot" : "an earlier boot";
  // Root's file, but shown on a terminal: nothing in it may steer it.
  return printableText("Last start: " + how + "; player " + player + "; " + at + " (" + which +
                       ")");
}

void recordLastStart(const std::string& how, PlayerHandover player) {
  (void)writeWholeFile(lastStartPath(),
                       lastStartText(how, player, std::time(nullptr), currentBootId()));
}
