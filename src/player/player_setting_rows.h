// SPDX-License-Identifier: MIT
#pragma once

#include <span>
#include <string>

#include "appliance/config.h"

// The player settings, one row each: everything the settings file, the first
// start's dialogue, the boot partition's answers and the player's command
// line know of a setting. Adding a setting is adding a row (and its field to
// PlayerConfig).

// How the first start comes by a setting's value.
enum class Asked {
  fromMenu,  // the menu of the player's output devices, first
  never,     // not asked: the value in use or, else, the default, unless given
  question,  // a question of its own, in the order of the rows
};

// How a setting reaches the player's command line.
enum class Passed {
  always,     // the flag and the value, first, in the order of the rows
  whenGiven,  // the flag and the value, after those, only for a non-empty value
  asOptions,  // the value itself, last, only when hasAdditionalOptions takes
              // it; the settings file leaves it out otherwise
};

// In the texts of a row, kDefaultMark stands for the row's default.
inline constexpr const char* kDefaultMark = "{default}";

struct PlayerSettingRow {
  const char* key;  // in the settings file and the boot file
  std::string PlayerConfig::*field;
  const char* fallback;  // what an empty answer takes
  // Which answers it takes (answer_rules.h); none for the output device, which
  // the player's listing decides.
  bool (*accepts)(const std::string& answer);
  Asked asked;
  const char* prompt;    // the question, for Asked::question
  const char* whyAgain;  // the console's line before the question comes again
  const char* wanted;    // what a refused boot file line "wants"
  Passed passed;
  const char* flag;  // the player's option, for Passed::always and whenGiven
};

// The rows in the order of the settings file's lines, which is also the order
// in which a line is searched for key names and the order of the dialogue.
std::span<const PlayerSettingRow> playerSettingRows();

// `text` with each kDefaultMark replaced by the row's default.
std::string withDefault(const char* text, const PlayerSettingRow& row);
