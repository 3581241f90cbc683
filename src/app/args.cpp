// SPDX-License-Identifier: MIT
#include "app/args.h"

#include <getopt.h>

#include <iostream>
#include <optional>

#include "appliance/earlier_settings.h"
#include "util/text.h"

namespace {

// True when the debug option's path came as the next word (-d PATH, --debug
// PATH) rather than joined to the option (-dPATH, --debug=PATH): getopt_long
// then hands over that very word.
bool pathIsNextWord(char** argv) {
  return optarg != nullptr && optind >= 2 && optarg == argv[optind - 1];
}

}  // namespace

std::string debugPathRefusedText(const std::string& program, const std::string& word) {
  return printableText(program) + ": option '--debug' requires a path, not the option '" +
         printableText(word) + "'\n";
}

RunMode readCommandLine(int argc, char** argv, DebugLog& log, std::vector<std::string>& debugLogs,
                        OwnerRequest* request) {
  static const option kOptions[] = {
      {"debug", required_argument, nullptr, 'd'},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {"check", no_argument, nullptr, 'c'},
      {"configure", no_argument, nullptr, 'C'},            // asks and stores the settings only
      {"check-answers", required_argument, nullptr, 'A'},  // reads a boot file, changes nothing
      {"supervised", no_argument, nullptr, 'S'},  // the start leaves the player to --player
      {"player", no_argument, nullptr, 'P'},      // the supervised player
      {nullptr, 0, nullptr, 0},
  };
  bool help = false, version = false, check = false, configure = false, understood = true;
  bool supervised = false, player = false;
  std::vector<std::string> paths;
  std::optional<std::string> answersFile;
  int letter;
  // --check, --configure, --supervised and --player have no short form: 'c',
  // 'C', 'S' and 'P' are only the codes the table gives them.
  while ((letter = getopt_long(argc, argv, "d:hV", kOptions, nullptr)) != -1) {
    switch (letter) {
      case 'd':
        // "-d --check" is a debug option that lost its path, not a start
        // with a log named "--check": refused, as a missing path is.
        if (pathIsNextWord(argv) && optarg[0] == '-') {
          std::cerr << debugPathRefusedText(argv[0], optarg);
          understood = false;
        } else {
          paths.emplace_back(optarg);
        }
        break;
      case 'h': help = true; break;
      case 'V': version = true; break;
      case 'c': check = true; break;
      case 'C': configure = true; break;
      case 'S': supervised = true; break;
      case 'P': player = true; break;
      case 'A': answersFile = optarg; break;
      default: understood = false; break;  // getopt_long has printed its diagnostic
    }
  }
  if (help)
    return RunMode::help;
  if (version)
    return RunMode::version;
  if (check)
    return RunMode::check;
  // A start changes the machine: a line that says anything else than a start
  // (a mistyped --check, a word meant for another program) starts nothing.
  if (answersFile) {
    if (!understood || optind < argc || configure || supervised || player || !paths.empty())
      return RunMode::refused;
    if (request)
      request->answersFile = *answersFile;
    return RunMode::checkAnswers;
  }
  // --configure network, --configure player: one part alone.
  ConfigurePart part = ConfigurePart::both;
  if (configure && optind == argc - 1) {
    const std::string word = argv[optind];
    if (word == "network" || word == "player") {
      part = word == "network" ? ConfigurePart::network : ConfigurePart::player;
      ++optind;
    }
  }
  const int modes = int(configure) + int(supervised) + int(player);
  if (!understood || optind < argc || modes > 1 || (configure && !paths.empty()))
    return RunMode::refused;
  if (configure) {
    if (request)
      request->part = part;
    return RunMode::configure;
  }

  if (!player)
    debugLogs = paths;
  if (!paths.empty()) {
    log.on = true;
    log.path = paths.back();
    log.neverWritten = settingsFilePaths();
  }
  if (player)
    return RunMode::player;
  return supervised ? RunMode::supervisedStart : RunMode::start;
}

void emptyDebugLogs(const std::vector<std::string>& debugLogs) {
  // A log that cannot be created is not an error: its lines are later
  // dropped silently.
  const std::vector<std::string> settings = settingsFilePaths();
  for (const std::string& path : debugLogs)
    emptyFile(path, settings);
}
