// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "check/tuning_state.h"

// The rows of `rows` with their columns aligned: every column but the last
// padded to its widest cell, two blanks between columns, no trailing blanks.
// Each cell is shown as printableText gives it.
std::string alignedTable(const std::vector<std::vector<std::string>>& rows);

// Said below the player's threads where none is the output thread, and where
// the kernel kept no longest or no total wait for one of them, or a longest
// that cannot be.
inline constexpr const char* kNoOutputThreadLine =
    "ORDER -: no player thread is FIFO; the player did not make its output thread real-time.";
inline constexpr const char* kLongestWaitUnkeptLine =
    "LONGEST unkept: the kernel keeps it only while kernel.sched_schedstats is 1, from then on.";
inline constexpr const char* kLongestWaitUnsureLine =
    "LONGEST unsure: the kernel's wait_max is more than the thread's whole wait (WAITED), so it "
    "cannot be so (a real-time thread's first wait may be counted from boot).";
inline constexpr const char* kTotalWaitUnkeptLine =
    "WAITED unkept: this kernel keeps no scheduler statistics (schedstat).";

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
// is absent) and each settings file; then one line for each USB interrupt's
// delivery; then, where the player runs, a table of its threads (THREAD,
// ROLE: output, main or other; ORDER: above for an output thread above every
// other, below for another thread below every output thread, differs, or -
// where no thread is the output thread; LONGEST and WAITED, its longest and
// its total wait for a CPU since it started, LONGEST unsure where it is more
// than WAITED) with a line for a missing output thread and for each wait the
// kernel did not keep or got wrong; then the supervision's line when it has
// run; then the summary line. Nothing in it is a control character
// (printableText).
std::string tuningReport(const TuningState& state);
