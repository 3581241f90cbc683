// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// What a helper that writes a file or runs a command reports: whether it did
// its work and, when it did not, why. The helper only reports; the stage that
// called it decides whether the reason goes to the debug log, so an outcome
// is never dropped unseen.
struct [[nodiscard]] Outcome {
  bool done = true;
  std::string reason;  // why not, when !done: the errno's text or a short text
  // Where the work is several steps in a row: the one that failed (the
  // command, or what was done to which file).
  std::string step{};
  bool said = false;  // the owner must act: the reason is on the console too
  int error = 0;      // the errno value, when the failure came with one
};

// The outcome of a call that failed with `error` (an errno value): its text as
// the C library gives it, such as "No such file or directory".
Outcome failedWith(int error);

// The outcome of a failure that has no errno, described by `reason`.
Outcome failedBecause(const std::string& reason);

// The outcome of a system call that returned `result`: done on 0, failed
// with the errno it left otherwise (read at once, before any other call).
Outcome callOutcome(int result);

// The outcome of `step` that failed because of `reason`; `said` when the
// owner must read it on the console too.
Outcome failedStep(const std::string& step, const std::string& reason, bool said = false);

// `outcome` as the outcome of `step`: done when it is done, and otherwise the
// step that failed, for its reason.
Outcome asStep(const std::string& step, const Outcome& outcome, bool said = false);

// A failed step as a log names it: "step: reason".
std::string stepText(const Outcome& failed);

// What a helper that makes a file or a folder under a name of its own choosing
// reports: the outcome and, when done, the path it made.
struct [[nodiscard]] MadePath {
  Outcome outcome;
  std::string path;
};

// What a helper that reads a file reports: the outcome and the text it read
// (empty when nothing could be read).
struct [[nodiscard]] FileText {
  Outcome outcome;
  std::string text;
};
