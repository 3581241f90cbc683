#include "app/args.h"

#include <getopt.h>

#include "common/append.h"

void ProcessArgs(int argc, char** argv, Config& config) {
  static const option kOptions[] = {
      {"debug", required_argument, nullptr, 'd'},
      {nullptr, 0, nullptr, 0},
  };
  int letter;
  while ((letter = getopt_long(argc, argv, "d:", kOptions, nullptr)) != -1) {
    if (letter != 'd')
      continue;  // getopt_long has already printed its diagnostic
    // Each run's log holds only that run's lines. A log that cannot be created
    // is not an error: its lines are later dropped silently.
    emptyFile(optarg);
    config.debug = true;
    config.debugFile = optarg;
  }
}
