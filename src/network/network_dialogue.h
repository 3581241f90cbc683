// SPDX-License-Identifier: MIT
#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "appliance/config.h"
#include "appliance/given_answers.h"
#include "util/debug_log.h"
#include "util/outcome.h"

// Debug line of askNetworkSettings when the answers could not be stored, followed
// by the settings file's path, ": " and the reason. Without the file the
// questions come again at the next start.
inline constexpr const char* kNetworkNotStoredLine = "#networkSetup# settings not stored in ";

// First start: asks for the network settings on the console (standard input
// and output) and stores them; see askNetworkSettings. A store that fails is
// logged to `log` with kNetworkNotStoredLine; the start goes on.
// Questions whose answers `given` holds are not asked.
void askNetworkSettings(NetworkConfig& network, const DebugLog& log,
                        const GivenAnswers& given = {});

// Asks for the address, netmask, broadcast address and default route, in that
// order. Each prompt is written to `out` on a line of its own and flushed; the
// answer is the next whitespace-separated word of `in` (readConsoleWord), so
// several words on one line answer several prompts. The address must be the
// word DHCP or a dotted address, the others dotted addresses; any other word,
// and a line with no word on it, is answered with a line saying what is
// wanted, the rest of its line is dropped and the prompt comes again. Each answer is stored in
// `network` as it comes. An address of exactly "DHCP" ends the questions.
// Once the last question is answered, the file named by `network.configFile`
// is written whole (networkSettingsText, see writeWholeFile), and the outcome
// of that write is returned. When `in` ends first, the dialogue stops there
// and writes nothing (the outcome is then done); the fields not answered keep
// their values. A question whose key (network_settings.h) `given` holds is not
// asked: its answer is taken from there. With `inUse` (the settings stored
// now, for --configure), a question whose value in use it would take is
// preceded by "In use: VALUE. Enter keeps it." and a line with no word keeps
// that value.
Outcome askNetworkSettings(NetworkConfig& network, std::istream& in, std::ostream& out,
                           const GivenAnswers& given = {}, const NetworkConfig* inUse = nullptr);
