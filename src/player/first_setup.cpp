#include "player/first_setup.h"

#include <fstream>
#include <iostream>

#include "common/append.h"
#include "common/settings_line.h"
#include "common/shell.h"
#include "player/device_listing.h"
#include "player/player_command.h"
#include "player/player_settings.h"
#include "tuning/launch.h"

namespace {

// Left in place after the dialogue, for whoever wants to see what was offered.
const char kDeviceListPath[] = "/tmp/devices.txt";

// The longest rest of a line that is thrown away after a rejected or a
// partly read answer.
const std::streamsize kDiscardLimit = 32767;

const char kApplianceName[] = "Tonewell";
const char kDefaultAlsaParams[] = "40:4::0";
const char kDefaultBuffer[] = "4096:3072";
const char kDefaultPriority[] = "45";

void say(std::ostream& out, const std::string& line) {
  out << line << std::endl;
}

// Reads the device choice until it is a number from 0 to `deviceCount`. Digits
// end at the first character that cannot belong to the number, which stays
// in the input.
int readDeviceChoice(std::istream& in, std::ostream& out, int deviceCount) {
  for (;;) {
    int choice = 0;
    if (in >> choice) {
      if (choice >= 0 && choice <= deviceCount)
        return choice;
    } else if (in.eof()) {
      // No console: nothing more will come, so no device is chosen.
      return 0;
    } else {
      in.clear();
      in.ignore(kDiscardLimit, '\n');
    }
    say(out, "You have entered wrong input");
  }
}

// One whole line as typed; empty once the input has ended.
std::string readAnswer(std::istream& in) {
  std::string answer;
  if (!std::getline(in, answer))
    return {};
  return answer;
}

std::string orDefault(const std::string& answer, const char* fallback) {
  return answer.empty() ? fallback : answer;
}

}  // namespace

void askPlayerSettings(const std::vector<std::string>& deviceLines, std::istream& in,
                       std::ostream& out, Config& config) {
  const std::string& file = config.configFile;

  say(out, "Select one output device: [type 0 if you want to add it manually later]");
  for (size_t i = 0; i < deviceLines.size(); ++i)
    say(out, std::to_string(i + 1) + " -" + deviceLines[i]);
  const int choice = readDeviceChoice(in, out, static_cast<int>(deviceLines.size()));
  config.output = choice == 0 ? "" : deviceName(deviceLines[choice - 1]);
  appendToFile(file, settingLine(kOutputKey, config.output));

  config.playerName = kApplianceName;
  appendToFile(file, settingLine(kPlayerNameKey, config.playerName));
  config.modelName = kApplianceName;
  appendToFile(file, settingLine(kModelNameKey, config.modelName));

  say(out, "Write the server ip address (ip_address:port)[leave empty to autodiscover]:");
  // Whatever followed the device number on its line is not the answer.
  in.ignore(kDiscardLimit, '\n');
  config.server = readAnswer(in);
  appendToFile(file, settingLine(kServerKey, config.server));

  say(out, "Write ALSA parameters (buffer:period_count:sample_format:mmap) "
           "[leave empty to set default values 40:4::0]:");
  config.alsaParams = orDefault(readAnswer(in), kDefaultAlsaParams);
  appendToFile(file, settingLine(kAlsaParamsKey, config.alsaParams));

  say(out, "Write squeezelite buffer parameters (stream:output)[kB] "
           "[leave empty to set default values 4096:3072]:");
  config.buffer = orDefault(readAnswer(in), kDefaultBuffer);
  appendToFile(file, settingLine(kBufferKey, config.buffer));

  say(out, "Write squeezelite process priority (1-99) [leave empty to set default value 45]:");
  config.priority = orDefault(readAnswer(in), kDefaultPriority);
  appendToFile(file, settingLine(kPriorityKey, config.priority));

  say(out, "Write if you want additional squeezelite options (pay attention to the syntax!) "
           "[leave empty and press enter to skip]:");
  config.additionalOptions = readAnswer(in);
  if (hasAdditionalOptions(config.additionalOptions))
    appendToFile(file, settingLine(kAdditionalOptionsKey, config.additionalOptions));
}

void firstSetup(Config& config) {
  runShell(std::string("squeezelite -l > ") + kDeviceListPath);
  std::vector<std::string> deviceLines;
  {
    std::ifstream listing(kDeviceListPath);
    deviceLines = readDeviceLines(listing);
  }
  askPlayerSettings(deviceLines, std::cin, std::cout, config);
  start(buildCommand(config), config);
}
