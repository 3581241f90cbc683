// SPDX-License-Identifier: MIT
#include "network/network_dialogue.h"

#include <iostream>
#include <string>

#include "network/network_setting_rows.h"
#include "network/network_settings.h"
#include "network/static_address.h"
#include "util/console_word.h"
#include "util/debug_log.h"
#include "util/dotted_address.h"
#include "util/settings_line.h"
#include "util/text.h"
#include "util/whole_file.h"

namespace {

// Reads words until the question of `row` accepts one, asking again after
// each refusal: a line with no word on it is refused too, with the same line
// saying what is wanted, unless `kept` is given: the value in use, shown
// before the question, which that line keeps. Returns false when the input ends first.
// An answer of the right shape that still cannot work (a netmask with
// gaps, a broadcast address not the network's, a gateway outside it, a group
// with a leading zero) is refused with the reason networkAnswerCanWork gives.
bool readAnswer(const NetworkSettingRow& row, const NetworkConfig& soFar, std::istream& in,
                std::ostream& out, std::string& answer, const std::string* kept) {
  if (kept)
    out << "In use: " << *kept << ". Enter keeps it.\n";
  out << row.prompt << '\n' << std::flush;
  std::string word;
  for (;;) {
    const ConsoleWord kind = readConsoleWord(in, word);
    switch (kind) {
      case ConsoleWord::ended: return false;
      case ConsoleWord::empty:
        if (!kept)
          break;
        // The value in use is judged as a typed one: beside new earlier
        // answers it may no longer work.
        word = *kept;
        [[fallthrough]];
      case ConsoleWord::word:
      case ConsoleWord::lastWord:
        if (row.accepts(word) || hasLeadingZeroGroup(word)) {
          const Outcome works = networkAnswerCanWork(soFar, row.key, word);
          if (works.done) {
            answer = word;
            return true;
          }
          if (kind == ConsoleWord::word)
            dropRestOfLine(in);
          out << printableText(works.reason) << ".\n" << row.prompt << '\n' << std::flush;
          continue;
        }
        break;
    }
    // Words typed after a refused one on the same line were meant to follow
    // it; they are dropped rather than taken as the next answers.
    if (kind == ConsoleWord::word)
      dropRestOfLine(in);
    out << "Please type " << row.wanted << ".\n" << row.prompt << '\n' << std::flush;
  }
}

// The value in use of the question of `row` that Enter keeps: one its
// question takes (an address in use after DHCP is none); nothing without one.
const std::string* keptAnswer(const NetworkSettingRow& row, const NetworkConfig* inUse) {
  return inUse && row.accepts(inUse->*row.field) ? &(inUse->*row.field) : nullptr;
}

}  // namespace

Outcome askNetworkSettings(NetworkConfig& network, std::istream& in, std::ostream& out,
                           const GivenAnswers& given, const NetworkConfig* inUse) {
  for (const NetworkSettingRow& row : networkSettingRows()) {
    // Without a console there is no end to wait for: the start-up goes on
    // with what the record holds, and nothing is stored, so that the next
    // start asks again.
    if (const auto answer = given.find(row.key); answer != given.end())
      network.*row.field = answer->second;
    else if (!readAnswer(row, network, in, out, network.*row.field, keptAnswer(row, inUse)))
      return {};
    if (row.field == &NetworkConfig::ip && network.ip == kDhcpWord)
      break;
  }
  return writeWholeFile(network.configFile, networkSettingsText(network));
}

void askNetworkSettings(NetworkConfig& network, const DebugLog& log, const GivenAnswers& given) {
  const Outcome stored = askNetworkSettings(network, std::cin, std::cout, given);
  if (!stored.done)
    debugLog(log, kNetworkNotStoredLine + network.configFile + ": " + stored.reason);
}
