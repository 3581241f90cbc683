// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "util/debug_log.h"

// What this run of the program does.
enum class RunMode {
  start,    // the start-up sequence
  help,     // print the usage, touch nothing
  version,  // print the version, touch nothing
  check,    // report whether the tuning is in place, change nothing
  refused,  // a command line that is not understood: change nothing
  // ask the settings on this terminal and store them, change nothing else
  configure,
  // the start-up sequence up to the player, whose start is left to `player`
  supervisedStart,
  // start the player as a start does, wait for it to end and say how
  player,
  // read a boot partition's answer file as a first start would, say what it
  // would store, change nothing
  checkAnswers,
};

// Which settings --configure asks: both (network first), or one part alone.
enum class ConfigurePart { both, network, player };

// What --configure and --check-answers were given.
struct OwnerRequest {
  ConfigurePart part = ConfigurePart::both;  // --configure network|player
  std::string answersFile;                   // --check-answers FILE
};

// Parses the command line into `log` and tells what the run does. --help
// (-h) wins over --version (-V), which wins over --check, which wins over
// --configure; none of the first three touches any file, whatever else the
// line holds, and --configure takes no --debug. Otherwise an option that
// does not exist, --debug without its path, or a word that is no option makes
// the run `refused` (getopt_long has printed its diagnostic on stderr for the
// first two), so that a typo such as -c or --chek for --check never starts
// anything. A path given as the next word (-d PATH, --debug PATH) that begins
// with "-" counts as a missing one: "-d --check" is refused, with
// debugPathRefusedText on stderr, and the word is not read as an option;
// joined to the option (--debug=PATH, -dPATH) any path is taken. A start
// takes --debug PATH (-d PATH): the debug log is switched on and the last
// PATH becomes its file. Every PATH given is added to `debugLogs`, in order,
// for emptyDebugLogs. --supervised makes the start a supervisedStart;
// --player (which --supervised beside it refuses) takes --debug too, but its
// PATH is not added to `debugLogs`: a supervised player adds its lines to the
// start's log. --configure takes one further word, "network" or "player",
// for that part alone; --check-answers FILE (after --check, before
// --configure) takes nothing else. Both fill `request`. Touches no file.
RunMode readCommandLine(int argc, char** argv, DebugLog& log, std::vector<std::string>& debugLogs,
                        OwnerRequest* request = nullptr);

// The diagnostic for a debug option whose next word, `word`, begins with "-",
// in the form of getopt_long's own, `program` being the program's name.
std::string debugPathRefusedText(const std::string& program, const std::string& word);

// The first line of a start's debug log.
inline constexpr const char* kDebugStartedLine = "tone_well started with debug option";

// Creates or empties every file of `debugLogs` (see emptyFile), so that each
// run's log holds only that run's lines.
void emptyDebugLogs(const std::vector<std::string>& debugLogs);
