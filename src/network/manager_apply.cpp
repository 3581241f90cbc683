// SPDX-License-Identifier: MIT
#include "network/manager_apply.h"

#include <iostream>
#include <optional>
#include <vector>

#include "network/eth0_facts.h"
#include "network/road.h"
#include "network/road_table.h"
#include "network/step_lines.h"
#include "util/text.h"

namespace {

// A part of Tonewell's left with a manager that does not manage eth0 now
// (the owner switched managers between starts).
struct Leftover {
  // Not owned: it points at a road from the table roads() gives.
  const Road* road;
  std::string path;  // the file that holds it
};

// Asks every road but the current manager's whether its part is still there. With a manager that
// has no road, every road in the table is asked.
std::vector<Leftover> leftoversBesides(const Stage& stage, Eth0Manager current) {
  std::vector<Leftover> found;
  for (const Road* road : roads()) {
    if (road->manager == current)
      continue;
    if (const std::optional<std::string> path = road->leftover(stage))
      found.push_back({road, *path});
  }
  return found;
}

std::string leftoverText(const Leftover& leftover, const char* what) {
  return "Tonewell's static address for " + std::string(leftover.road->name) + " in " +
         leftover.path + what;
}

}  // namespace

void handToManager(const Eth0Finding& finding, const NetworkConfig& network, const DebugLog& log,
                   const Stage& stage) {
  const Road* road = roadOf(finding.manager);
  // A manager without a road becomes a failed step, so the reporting below treats it like any
  // other failure and needs no second check for null.
  const Applied applied =
      road ? road->handOver(stage, network)
           : Applied{true, failedStep(findingText(finding), "no road hands the address to it")};
  // Failure is tested first: `changed` only tells "handed" from "already held" once the outcome is
  // done.
  const std::string found = findingText(finding) + (!applied.outcome.done ? kNotAppliedText
                                                    : applied.changed     ? kHandedText
                                                                          : kAlreadyHeldText);
  std::cout << found << std::endl;
  // The console shows the failed step only when the outcome asks for it with `said`; the debug log
  // below gets it on every failure.
  if (!applied.outcome.done && applied.outcome.said)
    std::cout << printableText(stepText(applied.outcome)) << std::endl;
  debugLog(log, kStaticIpFindingLine + found);
  if (applied.said) {
    std::cout << applied.said << std::endl;
    debugLog(log, std::string(kStaticIpFindingLine) + applied.said);
  }
  if (!applied.outcome.done)
    debugLog(log, kStaticStepFailedLine + stepText(applied.outcome));
}

// Only reads and reports. Taking these parts back is left to giveEth0BackToDhcp.
void nameLeftovers(const Eth0Finding& finding, const DebugLog& log, const Stage& stage) {
  for (const Leftover& leftover : leftoversBesides(stage, finding.manager)) {
    const std::string line = leftoverText(leftover, kLeftoverKeptText);
    std::cout << line << std::endl;
    debugLog(log, kStaticIpFindingLine + line);
  }
}

void giveEth0BackToDhcp(const DebugLog& log, const Stage& stage) {
  const Eth0Finding finding = findEth0Manager(readEth0Facts(stage));
  const Road* road = roadOf(finding.manager);
  // Empty when the manager has no road or its road reports nothing to give back. The finding is
  // read before this call, so the texts below describe eth0 as it was before anything changed.
  const std::optional<Applied> applied = road ? road->giveBack(stage, finding) : std::nullopt;
  const std::vector<Leftover> leftovers = leftoversBesides(stage, finding.manager);
  // Written after giveBack has run, because only its result and the leftovers tell whether there
  // is anything to log. A start that finds neither stays silent.
  if (applied || !leftovers.empty())
    debugLog(log, kDhcpStartLine);
  // One leftover that cannot be removed does not stop the others; its failed step goes to the
  // debug log and the loop goes on.
  for (const Leftover& leftover : leftovers) {
    const Outcome removed = leftover.road->takeBackLeftover(stage);
    const std::string line =
        leftoverText(leftover, removed.done ? kLeftoverRemovedText : kLeftoverNotRemovedText);
    std::cout << line << std::endl;
    debugLog(log, kDhcpFindingLine + line);
    if (!removed.done)
      debugLog(log, kDhcpStepFailedLine + stepText(removed));
  }
  // Leftovers may have been reported by now, but the current manager had nothing to give back, so
  // no finding is printed for it.
  if (!applied)
    return;
  // Three results, tested in this order: all done; Tonewell's part removed but a later step
  // failed; nothing removed. With `done` false and `removed` true the text is
  // kRemovedNotGivenBackText.
  const std::string found = findingText(finding) + (applied->outcome.done ? kGivenBackText
                                                    : applied->removed    ? kRemovedNotGivenBackText
                                                                          : kNotGivenBackText);
  std::cout << found << std::endl;
  if (!applied->outcome.done && applied->outcome.said)
    std::cout << printableText(stepText(applied->outcome)) << std::endl;
  debugLog(log, kDhcpFindingLine + found);
  if (!applied->outcome.done)
    debugLog(log, kDhcpStepFailedLine + stepText(applied->outcome));
}
