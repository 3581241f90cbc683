// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "check/tuning_state.h"

// The rows of `rows` with their columns aligned: every column but the last
// padded to its widest cell, two blanks between columns, no trailing blanks.
// Each cell is shown as printableText gives it.
std::string alignedTable(const std::vector<std::vector<std::string>>& rows);

// A span of seconds as an owner reads it: "45 s", "3 min 20 s", "2 h 05 min".
std::string durationText(long seconds);

// The line on the player's supervision: how many players it started since
// boot and so how many restarts, how long the present one has run (when the
// record says it runs and `playerFound`: a supervisor stopped with its
// player leaves a record that says it runs), or that none runs, and how the
// last one ended, at `now`.
std::string supervisionLine(const PlayerRecord& record, long now, bool playerFound);

// What --check prints: a table with a header line and one row for each USB
// host-controller interrupt, each thread of the player (or one row saying it
// is absent) and each settings file, then the supervision's line when it has
// run, then the summary line; nothing in it is a control character
// (printableText).
std::string tuningReport(const TuningState& state);
