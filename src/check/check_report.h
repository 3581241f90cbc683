// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "check/tuning_state.h"

// The rows of `rows` with their columns aligned: every column but the last
// padded to its widest cell, two blanks between columns, no trailing blanks.
// Each cell is shown as printableText gives it.
std::string alignedTable(const std::vector<std::vector<std::string>>& rows);

// What --check prints: a table with a header line and one row for each USB
// host-controller interrupt, each thread of the player (or one row saying it
// is absent) and each settings file, then the summary line; nothing in it is
// a control character (printableText).
std::string tuningReport(const TuningState& state);
