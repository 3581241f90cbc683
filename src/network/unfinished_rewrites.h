// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "common/debug_log.h"
#include "common/in_place_file.h"

// The managers' files that a start rewrites in place (they keep their
// inode): dhcpcd.conf and resolv.conf. A start killed half-way through one
// left the whole new text beside it; the next start finishes that rewrite
// before anything reads the file, so that the roads, and the manager, only
// ever see the old text or the new.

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

// Finishes every rewrite an interrupted start left unfinished, and says so in
// the debug log.
void finishUnfinishedRewrites(const DebugLog& log);
