// SPDX-License-Identifier: MIT
#include "player/player_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The settings of the kitchen player that the examples start from.
PlayerConfig kitchen() {
  PlayerConfig config;
  config.playerName = "Kitchen";
  config.modelName = "Tonewell";
  config.alsaParams = "40:4::0";
  config.buffer = "4096:3072";
  config.priority = "45";
  config.output = "hw:CARD=DAC,DEV=0";
  return config;
}

// The fixed front part of the command for kitchen(), so a changed setting there must be changed
// here too. It ends without a blank, because the rows append -o, -s and the additional options,
// each with its own leading blank.
const std::string kKitchenStart =
    "squeezelite -z -D -n Kitchen -M Tonewell -a 40:4::0 -b 4096:3072 -p 45";

}  // namespace

// Whole strings are compared, so order and blanks count. An empty name, model, ALSA setting,
// buffer or priority keeps its flag, while an empty output or server drops it; a single blank
// counts as given. Additional options come last and need three bytes: "-C" is dropped, "-C5" is
// kept, and one character of two UTF-8 bytes is dropped too. Values go in unquoted, as "Living
// Room" shows.
TEST(BuildCommandTest, JoinsTheSettingsExactly) {
  const struct {
    const char* name;
    std::function<void(PlayerConfig&)> change;
    std::string expected;
  } cases[] = {
      {"output given", [](PlayerConfig&) {}, kKitchenStart + " -o hw:CARD=DAC,DEV=0"},
      {"server instead of output",
       [](PlayerConfig& c) {
         c.output = "";
         c.server = "192.168.1.20";
       },
       kKitchenStart + " -s 192.168.1.20"},
      {"all eight empty", [](PlayerConfig& c) { c = PlayerConfig(); },
       "squeezelite -z -D -n  -M  -a  -b  -p "},
      {"output of one blank", [](PlayerConfig& c) { c.output = " "; }, kKitchenStart + " -o  "},
      {"server empty, output and server both", [](PlayerConfig& c) { c.server = "10.0.0.2:3483"; },
       kKitchenStart + " -o hw:CARD=DAC,DEV=0 -s 10.0.0.2:3483"},
      {"options of one byte", [](PlayerConfig& c) { c.additionalOptions = "x"; },
       kKitchenStart + " -o hw:CARD=DAC,DEV=0"},
      {"options of two bytes", [](PlayerConfig& c) { c.additionalOptions = "-C"; },
       kKitchenStart + " -o hw:CARD=DAC,DEV=0"},
      {"options of two bytes in one character",
       [](PlayerConfig& c) { c.additionalOptions = "\xc3\xa9"; },
       kKitchenStart + " -o hw:CARD=DAC,DEV=0"},
      {"options of three bytes", [](PlayerConfig& c) { c.additionalOptions = "-C5"; },
       kKitchenStart + " -o hw:CARD=DAC,DEV=0 -C5"},
      {"options of several words", [](PlayerConfig& c) { c.additionalOptions = "-C 5 -r 44100"; },
       kKitchenStart + " -o hw:CARD=DAC,DEV=0 -C 5 -r 44100"},
      {"two-word player name",
       [](PlayerConfig& c) {
         c.playerName = "Living Room";
         c.output = "";
       },
       "squeezelite -z -D -n Living Room -M Tonewell -a 40:4::0 -b 4096:3072 -p 45"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row edits its own copy, so no change carries over to the next row.
    PlayerConfig config = kitchen();
    c.change(config);
    EXPECT_EQ(buildCommand(config, DebugLog()), c.expected);
  }
}

using BuildCommandLogTest = TempDirTest;

// Both calls share one log object and one path. The first must leave nothing behind, so that the
// exact comparison at the end proves a single line was written.
TEST_F(BuildCommandLogTest, LogsTheCommandOnlyWithDebuggingOn) {
  PlayerConfig config = kitchen();
  DebugLog log{dir_ / "debug.log"};
  buildCommand(config, log);
  // With logging off the file is not even created, which is stricter than finding it empty.
  EXPECT_FALSE(fs::exists(log.path));

  log.on = true;
  config.output = "";
  config.server = "192.168.1.20";
  buildCommand(config, log);
  EXPECT_EQ(readFile(log.path), kBuildCommandLine + kKitchenStart + " -s 192.168.1.20\n");
}
