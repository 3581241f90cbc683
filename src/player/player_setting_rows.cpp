// SPDX-License-Identifier: MIT
#include "player/player_setting_rows.h"

#include "player/answer_rules.h"

namespace {

// The player and model names the server shows unless the owner gives others.
constexpr const char* kApplianceName = "Tonewell";

// Row order matters twice: fillPlayerSettings asks in this order, and buildCommand keeps it within
// each Passed group. The Output row has no accepting rule (nullptr); that works because the
// dialogue calls `accepts` only for Asked::question rows, so changing how Output is asked needs a
// rule as well. Every Passed::always row has a non-empty default, which an empty answer falls back
// to: with an empty value buildCommand would still write the flag, and the player would read the
// next word as its value.
const PlayerSettingRow kRows[] = {
    {"Output", &PlayerConfig::output, "", nullptr, Asked::fromMenu, "", "",
     "a device as squeezelite -l lists it, or its card name", Passed::whenGiven, "-o"},
    {"PlayerName", &PlayerConfig::playerName, kApplianceName, isPlayerName, Asked::never, "", "",
     "one word of letters, digits, -, _ and . such as Kitchen, at most 64", Passed::always, "-n"},
    {"ModelName", &PlayerConfig::modelName, kApplianceName, isPlayerName, Asked::never, "", "",
     "one word of letters, digits, -, _ and . such as {default}, at most 64", Passed::always, "-M"},
    {"Server", &PlayerConfig::server, "", isServerAddress, Asked::question,
     "Write the server ip address (ip_address:port)[leave empty to autodiscover]:",
     "Please type an address or host name, optionally with :port (such as\n"
     "192.168.1.10:3483), or leave it empty to autodiscover.",
     "an address or host name, optionally with :port, or nothing to autodiscover",
     Passed::whenGiven, "-s"},
    {"AlsaParams", &PlayerConfig::alsaParams, "40:4::0", isAlsaParams, Asked::question,
     "Write ALSA parameters (buffer:period_count:sample_format:mmap) "
     "[leave empty to set default values {default}]:",
     "Please type up to four parts such as {default}: numbers, a format of 16, 24,\n"
     "24_3 or 32, mmap 0 or 1, each may be empty; or leave it empty for {default}.",
     "up to four parts such as {default}", Passed::always, "-a"},
    {"Buffer", &PlayerConfig::buffer, "4096:3072", isBufferSizes, Asked::question,
     "Write squeezelite buffer parameters (stream:output)[kB] "
     "[leave empty to set default values {default}]:",
     "Please type two sizes in kB such as {default}, or leave it empty for {default}.",
     "two sizes in kB such as {default}", Passed::always, "-b"},
    {"Priority", &PlayerConfig::priority, "45", isPriority, Asked::question,
     "Write squeezelite process priority (1-99) [leave empty to set default value {default}]:",
     "Please type a whole number from 1 to 99, or leave it empty for {default}.",
     "a whole number from 1 to 99", Passed::always, "-p"},
    {"AdditionalOptions", &PlayerConfig::additionalOptions, "", isAdditionalOptions,
     Asked::question,
     "Write if you want additional squeezelite options (pay attention to the syntax!) "
     "[leave empty and press enter to skip]:",
     "Please type at most 1000 characters without control characters, or leave it\n"
     "empty to skip.",
     "at most 1000 characters without control characters", Passed::asOptions, ""},
};

}  // namespace

// The span views the static table without copying it, so it stays valid for the whole run, and its
// length follows the array when a row is added.
std::span<const PlayerSettingRow> playerSettingRows() {
  return kRows;
}

std::string withDefault(const char* text, const PlayerSettingRow& row) {
  std::string spelled = text;
  const std::string mark = kDefaultMark;
  // The search resumes behind the inserted default, never inside it, so a default that contained
  // the mark could not be replaced again and again. For Priority, a mark found at `at` becomes
  // "45" and the search goes on at `at` + 2; with an empty default it goes on at `at` itself,
  // where the text after the removed mark now begins.
  for (size_t at = spelled.find(mark); at != std::string::npos;
       at = spelled.find(mark, at + std::string(row.fallback).size()))
    spelled.replace(at, mark.size(), row.fallback);
  return spelled;
}
