// SPDX-License-Identifier: MIT
#include "network/network_dialogue.h"

#include <iostream>
#include <string>

#include "network/network_settings.h"
#include "network/static_address.h"
#include "util/console_word.h"
#include "util/debug_log.h"
#include "util/dotted_address.h"
#include "util/settings_line.h"
#include "util/text.h"
#include "util/whole_file.h"

namespace {

// One question of the dialogue: what it asks, which answers it takes and what
// it says before asking again. Rows follow networkSettingFields.
struct NetworkQuestion {
  const char* prompt;
  bool (*accepts)(const std::string& word);
  const char* whyAgain;
};

const NetworkQuestion kQuestions[] = {
    {"Enter the IP address: (type DHCP if you want it automatically assigned, recommended)",
     isAddressOrDhcp, "Please type DHCP or an address such as 192.168.1.20."},
    {"Enter the Netmask address:", isDottedAddress, "Please type a netmask such as 255.255.255.0."},
    {"Enter the Broadcast address:", isDottedAddress,
     "Please type an address such as 192.168.1.255."},
    {"Enter the default route:", isDottedAddress, "Please type an address such as 192.168.1.1."},
};

// Reads words until `question` accepts one, asking again after each refusal:
// a line with no word on it is refused too, with the same line saying what is
// wanted, unless `kept` is given: the value in use, shown before the question,
// which that line keeps. Returns false when the input ends first.
// An answer of the right shape that still cannot work (a netmask with
// gaps, a broadcast address not the network's, a gateway outside it, a group
// with a leading zero) is refused with the reason networkAnswerFault gives.
bool readAnswer(const NetworkQuestion& question, const NetworkConfig& soFar, const char* key,
                std::istream& in, std::ostream& out, std::string& answer, const std::string* kept) {
  if (kept)
    out << "In use: " << *kept << ". Enter keeps it.\n";
  out << question.prompt << '\n' << std::flush;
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
        if (question.accepts(word) || hasLeadingZeroGroup(word)) {
          const std::optional<std::string> fault = networkAnswerFault(soFar, key, word);
          if (!fault) {
            answer = word;
            return true;
          }
          if (kind == ConsoleWord::word)
            dropRestOfLine(in);
          out << printableText(*fault) << ".\n" << question.prompt << '\n' << std::flush;
          continue;
        }
        break;
    }
    // Words typed after a refused one on the same line were meant to follow
    // it; they are dropped rather than taken as the next answers.
    if (kind == ConsoleWord::word)
      dropRestOfLine(in);
    out << question.whyAgain << '\n' << question.prompt << '\n' << std::flush;
  }
}

// The value in use of question `i` that Enter keeps: one its question takes
// (an address in use after DHCP is none); nothing without one.
const std::string* keptAnswer(const std::vector<SettingValue>& inUse, size_t i) {
  return i < inUse.size() && kQuestions[i].accepts(*inUse[i].field) ? inUse[i].field : nullptr;
}

}  // namespace

Outcome askNetworkSettings(NetworkConfig& network, std::istream& in, std::ostream& out,
                           const GivenAnswers& given, const NetworkConfig* inUse) {
  const std::vector<SettingField> fields = networkSettingFields(network);
  const std::vector<SettingValue> inUseFields =
      inUse ? networkSettingFields(*inUse) : std::vector<SettingValue>{};
  static_assert(std::size(kQuestions) == 4, "one question per network setting");
  for (size_t i = 0; i < fields.size(); ++i) {
    // Without a console there is no end to wait for: the start-up goes on
    // with what the record holds, and nothing is stored, so that the next
    // start asks again.
    if (const auto answer = given.find(fields[i].key); answer != given.end())
      *fields[i].field = answer->second;
    else if (!readAnswer(kQuestions[i], network, fields[i].key, in, out, *fields[i].field,
                         keptAnswer(inUseFields, i)))
      return {};
    if (i == 0 && network.ip == kDhcpWord)
      break;
  }
  return writeWholeFile(network.configFile, networkSettingsText(network));
}

bool acceptsNetworkAnswer(const std::string& key, const std::string& value) {
  const NetworkConfig unused;
  const std::vector<SettingValue> fields = networkSettingFields(unused);
  for (size_t i = 0; i < fields.size(); ++i) {
    if (key == fields[i].key)
      return kQuestions[i].accepts(value);
  }
  return false;
}

void askNetworkSettings(NetworkConfig& network, const DebugLog& log, const GivenAnswers& given) {
  const Outcome stored = askNetworkSettings(network, std::cin, std::cout, given);
  if (!stored.done)
    debugLog(log, kNetworkNotStoredLine + network.configFile + ": " + stored.reason);
}
