// SPDX-License-Identifier: MIT
// NetworkManager's road: Tonewell's own profile, over nmcli.
#include "network/road.h"

#include <sys/stat.h>
#include <unistd.h>

#include "network/manager_commands.h"
#include "network/manager_texts.h"

namespace {

std::optional<Eth0Finding> nmDetect(const Eth0Facts& facts) {
  // Debian's NetworkManager leaves the interfaces of ifupdown's file alone.
  const bool leaves =
      facts.nmUnmanagesEth0 || (facts.nmLeavesIfupdownAlone && !facts.ifupdownMethod.empty());
  if (!isRunning(facts, "NetworkManager") || leaves)
    return std::nullopt;
  return Eth0Finding{Eth0Manager::networkManager, ""};
}

// What Tonewell's NetworkManager profile holds now, in `report` (empty when
// there is none); the failed step when nmcli gave no answer in time, which
// is not read as "no profile": a road that went on would add a second
// profile of the same name beside one a late NetworkManager still knows.
Outcome nmProfileNow(const Stage& stage, std::string& report) {
  return answerOf(stage, nmProfileQuery(), report);
}

Applied nmStatic(const Stage& stage, const NetworkConfig& network) {
  std::string report;
  if (Outcome answered = nmProfileNow(stage, report); !answered.done)
    return {true, answered};
  if (report == nmProfileReport(network))
    return holdsNow(stage, network) ? Applied{false, {}}
                                    : Applied{true, runStep(stage, nmUpCommand())};
  const std::string change = report.empty() ? nmAddCommand(network) : nmModifyCommand(network);
  return {true, inOrder([&] { return runStep(stage, change); },
                        [&] { return runStep(stage, nmUpCommand()); })};
}

std::optional<Applied> nmGiveBack(const Stage& stage, const Eth0Finding&) {
  std::string report;
  if (Outcome answered = nmProfileNow(stage, report); !answered.done)
    return Applied{true, answered, false};
  if (report.empty())
    return std::nullopt;
  return takenBack([&] { return runStep(stage, nmDeleteCommand()); },
                   [&] { return runStep(stage, nmFallbackCommand()); });
}

std::optional<std::string> nmLeftover(const Stage& stage) {
  struct stat st {};
  return ::lstat(onMachine(stage, kNmProfileFile).c_str(), &st) == 0
             ? std::optional<std::string>(kNmProfileFile)
             : std::nullopt;
}

Outcome nmTakeBackLeftover(const Stage& stage) {
  return removeOwn(onMachine(stage, kNmProfileFile));
}

}  // namespace

const Road kNmRoad = {
    Eth0Manager::networkManager, "NetworkManager", nmDetect, nmStatic, nmGiveBack, nmLeftover,
    nmTakeBackLeftover};
