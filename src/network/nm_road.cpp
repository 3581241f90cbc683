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

// What Tonewell's NetworkManager profile holds now; empty when there is none.
std::string nmProfileNow(const Stage& stage) {
  return outputOf(stage, nmProfileQuery());
}

Applied nmStatic(const Stage& stage, const NetworkConfig& network) {
  const std::string report = nmProfileNow(stage);
  if (report == nmProfileReport(network))
    return holdsNow(stage, network) ? Applied{false, std::nullopt}
                                    : Applied{true, runStep(stage, nmUpCommand())};
  const std::string change = report.empty() ? nmAddCommand(network) : nmModifyCommand(network);
  return {true, inOrder([&] { return runStep(stage, change); },
                        [&] { return runStep(stage, nmUpCommand()); })};
}

std::optional<Applied> nmGiveBack(const Stage& stage, const Eth0Finding&) {
  if (nmProfileNow(stage).empty())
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

StepResult nmTakeBackLeftover(const Stage& stage) {
  return removeOwn(onMachine(stage, kNmProfileFile));
}

}  // namespace

const Road kNmRoad = {
    Eth0Manager::networkManager, "NetworkManager", nmDetect, nmStatic, nmGiveBack, nmLeftover,
    nmTakeBackLeftover};
