#pragma once

#include "common/config.h"

// What this run of the program does.
enum class RunMode {
  start,    // the start-up sequence
  help,     // print the usage, touch nothing
  version,  // print the version, touch nothing
  check,    // report whether the tuning is in place, change nothing
};

// Parses the command line into `config` and tells what the run does. --help
// (-h) wins over --version (-V), which wins over --check; none of them
// touches any file. Only a start takes --debug PATH (-d PATH): it creates or
// empties the file at PATH, switches debugging on and makes PATH the debug
// log; every such option empties its file, the last one receives the log.
// Unknown options and a missing path are reported by the parser on stderr and
// otherwise ignored, so that a typo in a boot line never keeps the appliance
// from starting its player.
RunMode ProcessArgs(int argc, char** argv, Config& config);
