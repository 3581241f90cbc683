// SPDX-License-Identifier: MIT
#include "start/birth_report.h"

#include "start/launch.h"

std::vector<std::string> birthReportLines(const PreparedRun<BirthReport>& run) {
  if (!run.made.done)
    return {kChildNotMadeLine + run.made.reason};
  // A child that died before its report ran no player either.
  if (!run.report || !run.report->accountTaken)
    return {kAccountNotTakenLine};
  std::vector<std::string> lines;
  if (!run.report->rtprioRaised)
    lines.emplace_back(kRtprioNotRaisedLine);
  if (!run.report->memlockRaised)
    lines.emplace_back(kMemlockNotRaisedLine);
  if (!run.report->boundingEmptied)
    lines.emplace_back(kBoundingNotEmptiedLine);
  return lines;
}
