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
};

// The outcome of a call that failed with `error` (an errno value): its text as
// the C library gives it, such as "No such file or directory".
Outcome failedWith(int error);

// The outcome of a failure that has no errno, described by `reason`.
Outcome failedBecause(const std::string& reason);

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
