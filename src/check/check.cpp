// SPDX-License-Identifier: MIT
#include "check/check.h"

#include "appliance/last_start.h"
#include "check/check_judge.h"
#include "check/check_report.h"
#include "check/read_tuning.h"
#include "util/read_text.h"

// Reads the tuning state once, so the printed report and the exit status judge the same snapshot;
// an unreadable last-start file counts as empty text.
int checkTuning(std::ostream& out) {
  const TuningState state = readTuningState();
  out << lastStartLine(readText(lastStartPath()).value_or(""), currentBootId()) << '\n';
  out << tuningReport(state) << std::flush;
  return tuningDifferences(state).empty() ? 0 : 1;
}
