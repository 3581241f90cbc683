// SPDX-License-Identifier: MIT
#include "tuning/check.h"

#include "tuning/check_judge.h"
#include "tuning/check_report.h"
#include "tuning/read_tuning.h"

// One reading of the tuning feeds both the printed report and the exit status.
int checkTuning(std::ostream& out) {
  const TuningState state = readTuningState();
  out << tuningReport(state) << std::flush;
  return tuningDifferences(state).empty() ? 0 : 1;
}
