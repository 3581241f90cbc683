// SPDX-License-Identifier: MIT
#include "util/outcome.h"

#include <cerrno>
#include <cstring>

// Builds the Outcome values that helpers return; failedWith keeps the errno value beside its text,
// and asStep carries it on when it names the failed step.
Outcome failedWith(int error) {
  return {false, std::strerror(error), "", false, error};
}

Outcome failedBecause(const std::string& reason) {
  return {false, reason};
}

Outcome callOutcome(int result) {
  return result == 0 ? Outcome{} : failedWith(errno);
}

Outcome failedStep(const std::string& step, const std::string& reason, bool said) {
  return {false, reason, step, said};
}

Outcome asStep(const std::string& step, const Outcome& outcome, bool said) {
  // A done outcome passes through unchanged, so `step` and `said` are dropped.
  return outcome.done ? outcome : Outcome{false, outcome.reason, step, said, outcome.error};
}

std::string stepText(const Outcome& failed) {
  return failed.step + ": " + failed.reason;
}
