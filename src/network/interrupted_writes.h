// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "network/in_place_file.h"
#include "util/debug_log.h"

// What a start killed while it wrote a manager's files left behind. The files
// rewritten in place (they keep their inode: dhcpcd.conf, resolv.conf): the
// whole new text, kept in the settings folder, from which the next start
// finishes the rewrite before anything of its own reads the file. The files written whole
// beside their name and renamed over it (systemd-networkd's own file): an
// unfinished new file, which the manager never reads, removed.

// Debug line prefix, followed by the file and what was done.
inline constexpr const char* kRewriteFinishedLine = "#rewrite --> ";
// After the file: the rewrite was finished from the copy; it failed, and why.
inline constexpr const char* kRewriteFinishedText =
    ": finished the rewrite an interrupted start began";
inline constexpr const char* kRewriteNotFinishedText =
    ": the rewrite an interrupted start began could not be finished: ";

// The debug line for `path` after finishRewrite did `finished`; empty when
// there was nothing to finish.
std::string rewriteFinishedLine(const std::string& path, const FinishedRewrite& finished);

// Finishes every rewrite an interrupted start left unfinished, saying so in
// the debug log, and removes its unfinished new files.
void finishInterruptedWrites(const DebugLog& log);
