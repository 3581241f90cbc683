// SPDX-License-Identifier: MIT
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "appliance/config.h"
#include "appliance/given_answers.h"
#include "util/debug_log.h"
#include "util/outcome.h"

// Debug line of askPlayerSettings when the answers could not be stored, followed by
// the settings file's path, ": " and the reason. Without the file the
// questions come again at the next start.
inline constexpr const char* kPlayerNotStoredLine = "#firstSetup# settings not stored in ";

// First start: has the player list its output devices and runs the dialogue
// on the console (standard input and output); see askPlayerSettings. A store
// that fails is logged to `log` with kPlayerNotStoredLine.
// Questions whose answers `given` holds are not asked.
void askPlayerSettings(PlayerConfig& config, const DebugLog& log, const GivenAnswers& given = {});

// Fills `config` with what a first start that nobody answers plays with: no
// output device, the appliance's names and every question's default. Asks
// nothing, shows nothing and stores nothing.
void takePlayerDefaults(PlayerConfig& config);

// The device lines of the player's listing (`squeezelite -l`), in order.
std::vector<std::string> listedDevices();

// The dialogue itself. Shows `deviceLines` as a numbered menu (menuLine)
// below the question, and the question again below a menu of more than
// kMenuEntriesBelowTheQuestion entries,
// reads the device choice (0 for none; a rejected choice, Enter alone
// included, is answered with "You have entered wrong input" and a line saying
// what is wanted, the menu is shown again with the question below it and the
// choice is read again; the rest of the choice's line is dropped) and five
// answers from `in`,
// one line each, and fills the player settings, one per row of
// playerSettingRows (player_setting_rows.h), in their order. Empty answers take the
// rows' defaults; an answer that its rule (answer_rules.h: server, ALSA
// parameters, buffer sizes, priority, further options) refuses is answered
// with one line saying what is wanted, and the question comes again. Once every question is
// answered, the file named by `configFile` is written whole (playerSettingsText, see
// writeWholeFile), and the outcome of that write is returned. End of `in`
// counts as the choice 0 at the device question and as an empty answer later,
// so the dialogue always finishes, but then nothing is written (the outcome
// is then done).
//
// A question whose key (player_setting_rows.h) `given` holds is not asked: its
// answer is taken from there, an empty one as an empty answer on the console
// (the default); with Output given, neither the menu nor its question is
// shown. The player and model names are never asked (Asked::never): they are
// their rows' defaults, the appliance's own "Tonewell", unless `given` holds a
// non-empty one.
//
// With `inUse` (the settings stored now, for --configure), each question is
// preceded by a line "In use: VALUE. Enter keeps it." and an empty answer,
// Enter alone at the device question included, keeps that value; the names
// in use are kept.
Outcome askPlayerSettings(const std::vector<std::string>& deviceLines, std::istream& in,
                          std::ostream& out, PlayerConfig& config, const GivenAnswers& given = {},
                          const PlayerConfig* inUse = nullptr);

// The dialogue of askPlayerSettings without storing anything: fills the
// player settings of `config` and returns whether every question was
// answered (none was asked for lack of input).
bool fillPlayerSettings(const std::vector<std::string>& deviceLines, std::istream& in,
                        std::ostream& out, PlayerConfig& config, const GivenAnswers& given,
                        const PlayerConfig* inUse = nullptr);

// The widest menu line, in characters: one row of an 80-column console (a
// line of exactly 80 leaves some terminals a blank row after it).
inline constexpr size_t kMenuColumns = 79;
// The most entries shown with the question above them alone: with more, the
// question above would scroll off a console of 24 rows, and it is asked again
// below the menu.
inline constexpr size_t kMenuEntriesBelowTheQuestion = 20;

// The menu line offering `deviceLine` as choice `number`, as printableText
// shows it, cut to kMenuColumns characters ("..." at its end) when longer.
std::string menuLine(size_t number, const std::string& deviceLine);
