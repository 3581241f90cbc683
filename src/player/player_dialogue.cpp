// SPDX-License-Identifier: MIT
#include "player/player_dialogue.h"

#include <iostream>
#include <sstream>

#include "player/answer_rules.h"
#include "player/device_listing.h"
#include "player/player_setting_rows.h"
#include "player/player_settings.h"
#include "util/console_word.h"
#include "util/debug_log.h"
#include "util/decimal.h"
#include "util/settings_line.h"
#include "util/shell.h"
#include "util/text.h"
#include "util/whole_file.h"

namespace {

void say(std::ostream& out, const std::string& line) {
  out << line << std::endl;
}

const char kSelectDevice[] =
    "Select one output device: [type 0 if you want to add it manually later]";

// The choice a word names: a whole number from 0 to `deviceCount`, nine
// digits at most (leading zeros count) and nothing else; -1 for anything else.
int deviceChoice(const std::string& word, int deviceCount) {
  const std::optional<unsigned long long> number =
      deviceCount < 0 || word.size() > 9
          ? std::nullopt
          : parseWholeNumber(word, 0, static_cast<unsigned long long>(deviceCount));
  return number ? static_cast<int>(*number) : -1;
}

// Reads the device choice until it is a number from 0 to the menu's length.
// A wrong one, Enter alone included, is answered with the wrong-input line and
// a line saying what is wanted, and the menu comes again with the question
// below it, so that the question is next to the cursor. Whatever follows the
// choice on its line is dropped. Nothing is set when the input ends first.
// With `keepOnEnter`, Enter alone is the choice kKeepDevice.
constexpr int kKeepDevice = -2;
bool readDeviceChoice(std::istream& in, std::ostream& out,
                      const std::vector<std::string>& deviceLines, int& choice, bool keepOnEnter) {
  const int deviceCount = static_cast<int>(deviceLines.size());
  std::string word;
  for (;;) {
    const ConsoleWord kind = readConsoleWord(in, word);
    if (kind == ConsoleWord::ended)
      return false;
    if (kind == ConsoleWord::empty && keepOnEnter) {
      choice = kKeepDevice;
      return true;
    }
    if (kind == ConsoleWord::word)
      dropRestOfLine(in);
    choice = deviceChoice(word, deviceCount);
    if (choice >= 0)
      return true;
    say(out, "You have entered wrong input");
    say(out, deviceCount == 0
                 ? std::string("Please type 0: no device is listed.")
                 : "Please type a number from 0 to " + std::to_string(deviceCount) + ".");
    for (size_t i = 0; i < deviceLines.size(); ++i)
      say(out, menuLine(i + 1, deviceLines[i]));
    say(out, kSelectDevice);
  }
}

// The line before a question of --configure: the value in use, which Enter
// keeps.
std::string inUseLine(const std::string& value) {
  return "In use: " + (value.empty() ? std::string("nothing") : printableText(value)) +
         ". Enter keeps it.";
}

// Asks the question of `row` until its answer is usable and stores it in
// `config`. Returns false when the input ends first; the field then holds the
// row's default, or `kept` when given: the value in use, shown before the
// question, which an empty answer keeps.
bool askQuestion(const PlayerSettingRow& row, std::istream& in, std::ostream& out,
                 PlayerConfig& config, const std::string* kept) {
  std::string& field = config.*row.field;
  field = kept ? *kept : row.fallback;
  if (kept)
    say(out, inUseLine(*kept));
  const std::string prompt = withDefault(row.prompt, row);
  say(out, prompt);
  std::string answer;
  while (std::getline(in, answer)) {
    if (answer.empty())
      return true;
    if (row.accepts(answer)) {
      field = answer;
      return true;
    }
    say(out, withDefault(row.whyAgain, row));
    say(out, prompt);
  }
  return false;
}

// The byte at which the first `characters` characters of the UTF-8 `text` end.
size_t cutAt(const std::string& text, size_t characters) {
  size_t at = 0;
  for (size_t seen = 0; at < text.size(); ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xc0) == 0x80)
      continue;
    if (seen++ == characters)
      break;
  }
  return at;
}

// Shows the device menu with its question and reads the choice into `output`;
// with `inUse`, the device in use is shown first and Enter keeps it. Returns
// false when the input ends first; `output` is then empty, no device.
bool askDevice(const std::vector<std::string>& deviceLines, std::istream& in, std::ostream& out,
               std::string& output, const std::string* inUse) {
  if (inUse)
    say(out, inUseLine(*inUse));
  say(out, kSelectDevice);
  for (size_t i = 0; i < deviceLines.size(); ++i)
    say(out, menuLine(i + 1, deviceLines[i]));
  // A long menu pushes the question above off the console: it comes again
  // below, by the cursor.
  if (deviceLines.size() > kMenuEntriesBelowTheQuestion)
    say(out, kSelectDevice);
  int choice = 0;
  const bool answered = readDeviceChoice(in, out, deviceLines, choice, inUse != nullptr);
  output = choice == kKeepDevice    ? *inUse
           : answered && choice > 0 ? deviceName(deviceLines[choice - 1])
                                    : "";
  return answered;
}

}  // namespace

std::string menuLine(size_t number, const std::string& deviceLine) {
  // The listing is another program's output: a control character in it could
  // move the cursor or rewrite what the console shows.
  std::string shown = printableText(std::to_string(number) + " -" + deviceLine);
  // One row of the console each, so that the menu and its question share
  // one screen: the device's name comes first and stays whole in any real
  // listing; a long description is cut. The text is valid UTF-8 here:
  // characters are counted by their first bytes.
  size_t characters = 0;
  for (size_t at = 0; at < shown.size(); ++at) {
    if ((static_cast<unsigned char>(shown[at]) & 0xc0) == 0x80)
      continue;
    if (++characters > kMenuColumns)
      return shown.substr(0, cutAt(shown, kMenuColumns - 3)) + "...";
  }
  return shown;
}

bool fillPlayerSettings(const std::vector<std::string>& deviceLines, std::istream& in,
                        std::ostream& out, PlayerConfig& config, const GivenAnswers& given,
                        const PlayerConfig* inUse) {
  bool answered = true;
  // Once the input has ended, the remaining questions are still shown and
  // take their defaults, so that a start without a console still plays.
  for (const PlayerSettingRow& row : playerSettingRows()) {
    std::string& field = config.*row.field;
    const std::string* inUseValue = inUse ? &(inUse->*row.field) : nullptr;
    const auto answer = given.find(row.key);
    switch (row.asked) {
      case Asked::fromMenu:
        if (answer != given.end())
          field = answer->second;
        else
          answered = askDevice(deviceLines, in, out, field, inUseValue) && answered;
        break;
      case Asked::never:
        // Those in use, else the default, unless given.
        field = answer != given.end() && !answer->second.empty() ? answer->second
                : inUseValue && !inUseValue->empty()             ? *inUseValue
                                                                 : row.fallback;
        break;
      case Asked::question:
        if (answer != given.end()) {
          field = answer->second.empty() ? row.fallback : answer->second;
        } else {
          // A value in use is offered only when its question would take it:
          // an empty one or one edited by hand past the rule is not.
          const bool keeps = inUseValue && !inUseValue->empty() && row.accepts(*inUseValue);
          answered = askQuestion(row, in, out, config, keeps ? inUseValue : nullptr) && answered;
        }
        break;
    }
  }
  return answered;
}

Outcome askPlayerSettings(const std::vector<std::string>& deviceLines, std::istream& in,
                          std::ostream& out, PlayerConfig& config, const GivenAnswers& given,
                          const PlayerConfig* inUse) {
  // Stored only when every question was answered: an interrupted first start
  // must be asked again at the next one, not remembered half-done.
  if (!fillPlayerSettings(deviceLines, in, out, config, given, inUse))
    return {};
  return writeWholeFile(config.configFile, playerSettingsText(config));
}

std::vector<std::string> listedDevices() {
  // Read through a pipe: a listing file in the shared /tmp could be replaced
  // or fed by another account, and the chosen name reaches root's shell.
  std::istringstream listing(shellOutput("squeezelite -l"));
  return readDeviceLines(listing);
}

void takePlayerDefaults(PlayerConfig& config) {
  // The dialogue with nobody answering: every question takes its default and,
  // as the answers ended, nothing is stored.
  std::istringstream noAnswers;
  std::ostream unseen(nullptr);
  (void)fillPlayerSettings({}, noAnswers, unseen, config, {});
}

void askPlayerSettings(PlayerConfig& config, const DebugLog& log, const GivenAnswers& given) {
  const Outcome stored = askPlayerSettings(listedDevices(), std::cin, std::cout, config, given);
  if (!stored.done)
    debugLog(log, kPlayerNotStoredLine + config.configFile + ": " + stored.reason);
}
