// SPDX-License-Identifier: MIT
#include "app/answers_check.h"

#include <iostream>
#include <sstream>

#include "appliance/config.h"
#include "network/network_settings.h"
#include "player/player_dialogue.h"
#include "player/player_settings.h"

namespace {

// Each line gains two blanks and ends in a newline, even a last line that had none; empty text
// stays empty.
std::string indented(const std::string& text) {
  std::istringstream in(text);
  std::string shown, line;
  while (std::getline(in, line))
    shown += "  " + line + "\n";
  return shown;
}

}  // namespace

std::string answersReport(const BootFile& file) {
  const BootAnswers& answers = file.answers;
  // One fault is enough to stop here: parseBootAnswers clears every given answer when it finds
  // any, so there are no settings to show.
  if (!answers.faults.empty()) {
    std::string report;
    for (const std::string& why : answers.faults)
      report += kBootAnswersFault + file.path + ": " + why + "\n";
    return report + "A first start would ask nothing, store nothing, play with the defaults\n" +
           "and leave these lines in " + file.path + kBootAnswersErrorSuffix + ".\n";
  }
  NetworkConfig network;
  for (const SettingField& field : networkSettingFields(network)) {
    // The field pointer leads into `network`, so this fills the struct itself; a key not given,
    // such as Netmask with DHCP, keeps its initial value.
    if (const auto given = answers.given.find(field.key); given != answers.given.end())
      *field.field = given->second;
  }
  PlayerConfig player;
  std::istringstream noAnswers;
  // The answers come from the file, where a player key left out is already an empty answer. The
  // empty input has nothing to read, and the stream without a buffer drops whatever is printed.
  std::ostream unseen(nullptr);
  (void)fillPlayerSettings({}, noAnswers, unseen, player, answers.given);
  return file.path + ": a first start would ask nothing and store\n" + network.configFile + ":\n" +
         indented(networkSettingsText(network)) + player.configFile + ":\n" +
         indented(playerSettingsText(player)) + "then rename it " + file.path +
         kBootAnswersDoneSuffix + ". (A settings file already there is kept.)\n";
}

int checkAnswersFile(const std::string& path) {
  // Only a missing path gives nothing here; a file that exists but cannot be opened comes back
  // with a fault and is reported below.
  const std::optional<BootFile> file = readBootAnswers(listedDevices, {path});
  if (!file) {
    std::cout << path << ": no such file" << std::endl;
    return 1;
  }
  std::cout << answersReport(*file) << "Nothing was changed." << std::endl;
  return file->answers.faults.empty() ? 0 : 1;
}
