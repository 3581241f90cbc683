#include "app/args.h"

#include <getopt.h>

RunMode ProcessArgs(int argc, char** argv, DebugLog& log, std::vector<std::string>& debugLogs) {
  static const option kOptions[] = {
      {"debug", required_argument, nullptr, 'd'},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {"check", no_argument, nullptr, 'c'},
      {"configure", no_argument, nullptr, 'C'},  // asks and stores the settings only
      {nullptr, 0, nullptr, 0},
  };
  bool help = false, version = false, check = false, configure = false, understood = true;
  std::vector<std::string> paths;
  int letter;
  // --check and --configure have no short form: 'c' and 'C' are only the
  // codes the table gives them.
  while ((letter = getopt_long(argc, argv, "d:hV", kOptions, nullptr)) != -1) {
    switch (letter) {
      case 'd': paths.emplace_back(optarg); break;
      case 'h': help = true; break;
      case 'V': version = true; break;
      case 'c': check = true; break;
      case 'C': configure = true; break;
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
  if (!understood || optind < argc || (configure && !paths.empty()))
    return RunMode::refused;
  if (configure)
    return RunMode::configure;

  debugLogs = paths;
  if (!paths.empty()) {
    log.on = true;
    log.path = paths.back();
  }
  return RunMode::start;
}

void emptyDebugLogs(const std::vector<std::string>& debugLogs) {
  // A log that cannot be created is not an error: its lines are later
  // dropped silently.
  for (const std::string& path : debugLogs)
    emptyFile(path);
}
