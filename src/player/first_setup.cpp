// SPDX-License-Identifier: MIT
#include "player/first_setup.h"

#include <iostream>
#include <sstream>
#include <tuple>
#include <utility>

#include "player/answer_rules.h"
#include "player/device_listing.h"
#include "player/player_settings.h"
#include "util/console_word.h"
#include "util/debug_log.h"
#include "util/decimal.h"
#include "util/settings_line.h"
#include "util/shell.h"
#include "util/text.h"
#include "util/whole_file.h"

namespace {

const char kApplianceName[] = "Tonewell";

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

// One question after the device choice. An empty answer takes `fallback`; a
// non-empty answer that `accepts` refuses is answered with `whyAgain` and the
// question comes again.
struct PlayerQuestion {
  const char* key;  // in the settings file
  const char* prompt;
  std::string* field;
  const char* fallback;
  bool (*accepts)(const std::string& answer);  // see answer_rules.h
  const char* whyAgain;
};

std::vector<PlayerQuestion> playerQuestions(PlayerConfig& config) {
  return {
      {kServerKey, "Write the server ip address (ip_address:port)[leave empty to autodiscover]:",
       &config.server, "", isServerAddress,
       "Please type an address or host name, optionally with :port (such as\n"
       "192.168.1.10:3483), or leave it empty to autodiscover."},
      {kAlsaParamsKey,
       "Write ALSA parameters (buffer:period_count:sample_format:mmap) "
       "[leave empty to set default values 40:4::0]:",
       &config.alsaParams, kDefaultAlsaParams, isAlsaParams,
       "Please type up to four parts such as 40:4::0: numbers, a format of 16, 24,\n"
       "24_3 or 32, mmap 0 or 1, each may be empty; or leave it empty for 40:4::0."},
      {kBufferKey,
       "Write squeezelite buffer parameters (stream:output)[kB] "
       "[leave empty to set default values 4096:3072]:",
       &config.buffer, kDefaultBuffer, isBufferSizes,
       "Please type two sizes in kB such as 4096:3072, or leave it empty for 4096:3072."},
      {kPriorityKey,
       "Write squeezelite process priority (1-99) [leave empty to set default value 45]:",
       &config.priority, kDefaultPriority, isPriority,
       "Please type a whole number from 1 to 99, or leave it empty for 45."},
      {kAdditionalOptionsKey,
       "Write if you want additional squeezelite options (pay attention to the syntax!) "
       "[leave empty and press enter to skip]:",
       &config.additionalOptions, "", isAdditionalOptions,
       "Please type at most 1000 characters without control characters, or leave it\n"
       "empty to skip."},
  };
}

// The line before a question of --configure: the value in use, which Enter
// keeps.
std::string inUseLine(const std::string& value) {
  return "In use: " + (value.empty() ? std::string("nothing") : printableText(value)) +
         ". Enter keeps it.";
}

// Asks `question` until its answer is usable and stores it. Returns false
// when the input ends first; the field then holds the question's default, or
// `kept` when given: the value in use, shown before the question, which an
// empty answer keeps.
bool askQuestion(const PlayerQuestion& question, std::istream& in, std::ostream& out,
                 const std::string* kept) {
  *question.field = kept ? *kept : question.fallback;
  if (kept)
    say(out, inUseLine(*kept));
  say(out, question.prompt);
  std::string answer;
  while (std::getline(in, answer)) {
    if (answer.empty())
      return true;
    if (question.accepts(answer)) {
      *question.field = answer;
      return true;
    }
    say(out, question.whyAgain);
    say(out, question.prompt);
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
  if (const auto device = given.find(kOutputKey); device != given.end()) {
    config.output = device->second;
  } else {
    if (inUse)
      say(out, inUseLine(inUse->output));
    say(out, kSelectDevice);
    for (size_t i = 0; i < deviceLines.size(); ++i)
      say(out, menuLine(i + 1, deviceLines[i]));
    // A long menu pushes the question above off the console: it comes again
    // below, by the cursor.
    if (deviceLines.size() > kMenuEntriesBelowTheQuestion)
      say(out, kSelectDevice);
    int choice = 0;
    answered = readDeviceChoice(in, out, deviceLines, choice, inUse != nullptr);
    config.output = choice == kKeepDevice    ? inUse->output
                    : answered && choice > 0 ? deviceName(deviceLines[choice - 1])
                                             : "";
  }
  // The names are not asked: those in use, else the appliance's own unless
  // given.
  for (auto [key, field, kept] :
       {std::tuple{kPlayerNameKey, &config.playerName, inUse ? &inUse->playerName : nullptr},
        std::tuple{kModelNameKey, &config.modelName, inUse ? &inUse->modelName : nullptr}}) {
    const auto name = given.find(key);
    *field = name != given.end() && !name->second.empty() ? name->second
             : kept && !kept->empty()                     ? *kept
                                                          : kApplianceName;
  }
  // Once the input has ended, the remaining questions are still shown and
  // take their defaults, so that a start without a console still plays.
  const std::vector<SettingValue> inUseFields =
      inUse ? playerSettingFields(*inUse) : std::vector<SettingValue>{};
  for (const PlayerQuestion& question : playerQuestions(config)) {
    const std::string* kept = nullptr;
    // A value in use is offered only when its question would take it: an
    // empty one or one edited by hand past the rule is not.
    for (const SettingValue& field : inUseFields) {
      if (std::string(field.key) == question.key && !field.field->empty() &&
          question.accepts(*field.field))
        kept = field.field;
    }
    if (const auto answer = given.find(question.key); answer != given.end())
      *question.field = answer->second.empty() ? question.fallback : answer->second;
    else
      answered = askQuestion(question, in, out, kept) && answered;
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
