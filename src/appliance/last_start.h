// SPDX-License-Identifier: MIT
#pragma once

#include <ctime>
#include <string>

// How the last start ended, kept for `tonewell --check`: a start writes it
// once the player is started or refused, in the settings folder (root's,
// written by every start already, and kept across reboots, so that a start
// of an earlier boot is still seen, and told apart by the boot's id).

// The file, in the folder of the settings files.
std::string lastStartPath();

// What became of the player at the start's end: started and tuned, failed (not
// running, or not on its CPU), or left to its supervisor (tonewell --player).
enum class PlayerHandover { started, failed, supervised };

// What a start writes: "Start=", "Player=started", "Player=failed" or
// "Player=left to its supervisor",
// "At=" the time of the machine's clock in UTC (a board without a clock of
// its own may not have the right time yet) and "Boot=" the kernel's id of
// this boot, one line each.
std::string lastStartText(const std::string& how, PlayerHandover player, std::time_t at,
                          const std::string& bootId);

// The kernel's id of the running boot; empty when it cannot be read.
std::string currentBootId();

// The line --check shows for the record `text` (nothing when no start wrote
// one), said to be of this boot when its id is `bootId`.
std::string lastStartLine(const std::string& text, const std::string& bootId);

// Writes the record of this start; a record that cannot be written is lost
// quietly, as it only informs.
void recordLastStart(const std::string& how, PlayerHandover player);
