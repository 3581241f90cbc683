/*
 * Judges and reports from one reading, so the exit status and the printed report describe the same
 * state.
 */
#include "check/check.h"

#include "check/judge.h"
#include "check/read_tuning.h"
#include "check/report.h"

int checkTuning(std::ostream& out) {
  const TuningState state = readTuningState();
  out << tuningReport(state) << std::flush;
  return tuningDifferences(state).empty() ? 0 : 1;
}
