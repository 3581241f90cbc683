#include "app/args.h"

#include <getopt.h>

#include <string>
#include <vector>

#include "common/append.h"

RunMode ProcessArgs(int argc, char** argv, Config& config) {
  static const option kOptions[] = {
      {"debug", required_argument, nullptr, 'd'},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {"check", no_argument, nullptr, 'c'},
      {nullptr, 0, nullptr, 0},
  };
  bool help = false, version = false, check = false;
  std::vector<std::string> debugLogs;
  int letter;
  // --check has no short form: 'c' is only the code the table gives it.
  while ((letter = getopt_long(argc, argv, "d:hV", kOptions, nullptr)) != -1) {
    switch (letter) {
      case 'd': debugLogs.emplace_back(optarg); break;
      case 'h': help = true; break;
      case 'V': version = true; break;
      case 'c': check = true; break;
      default: break;  // getopt_long has already printed its diagnostic
    }
  }
  if (help)
    return RunMode::help;
  if (version)
    return RunMode::version;
  if (check)
    return RunMode::check;

  // The logs are touched only once the whole line is known, so that a run that
  // only answers a question leaves them as they were.
  for (const std::string& path : debugLogs) {
    // Each run's log holds only that run's lines. A log that cannot be created
    // is not an error: its lines are later dropped silently.
    emptyFile(path);
    config.debug = true;
    config.debugFile = path;
  }
  return RunMode::start;
}
