// SPDX-License-Identifier: MIT
// systemd-networkd's road: Tonewell's own .network file, then networkctl.
#include "network/road.h"

#include <sys/stat.h>
#include <unistd.h>

#include "network/eth0_facts.h"
#include "network/manager_commands.h"
#include "network/manager_texts.h"
#include "util/read_text.h"

namespace {

std::optional<Eth0Finding> networkdDetect(const Eth0Facts& facts) {
  if (!isRunning(facts, "systemd-network") || !facts.networkdFileForEth0)
    return std::nullopt;
  return Eth0Finding{Eth0Manager::networkd, ""};
}

// Tonewell's .network file, as the machine names it.
std::string ownNetworkFile() {
  return std::string(kNetworkdFolder) + "/" + kOwnNetworkFileName;
}

// networkd reads the files again and applies them to eth0.
Outcome networkdApply(const Stage& stage) {
  return inOrder([&] { return runStep(stage, networkdReloadCommand()); },
                 [&] { return runStep(stage, networkdReconfigureCommand()); });
}

// Tonewell's file where it is below the stage's root, when it is there and
// not the owner's mask; the owner's mask, a link to /dev/null, is not
// Tonewell's to remove.
std::optional<std::string> ownNetworkFileThere(const Stage& stage) {
  const std::string own = onMachine(stage, ownNetworkFile());
  struct stat st {};
  if (::lstat(own.c_str(), &st) != 0 || maskedWithDevNull(own))
    return std::nullopt;
  return own;
}

Applied networkdStatic(const Stage& stage, const NetworkConfig& network) {
  const std::string text = networkdFileText(network).value_or("");
  const std::string own = onMachine(stage, ownNetworkFile());
  // A link of the owner's to /dev/null there masks Tonewell's file: it is
  // left as the owner made it.
  if (maskedWithDevNull(own))
    return {true, failedStep("write " + ownNetworkFile(),
                             "the owner masked it with a link to /dev/null; it is left so", true)};
  // systemd-networkd applies the first file in name order that matches.
  const std::vector<std::string> matching = networkdFilesForEth0(stage);
  if (!matching.empty() && matching.front() != ownNetworkFile() &&
      matching.front().substr(matching.front().rfind('/') + 1) < kOwnNetworkFileName)
    return {true, failedStep("write " + ownNetworkFile(),
                             matching.front() +
                                 " matches eth0 and comes before it: systemd-networkd applies that "
                                 "file, not Tonewell's",
                             true)};
  if (rootsFileAt(own) && readText(own) == text)
    return holdsNow(stage, network) ? Applied{false, {}} : Applied{true, networkdApply(stage)};
  return {true, inOrder([&] { return writeOwn(own, text); }, [&] { return networkdApply(stage); })};
}

std::optional<Applied> networkdGiveBack(const Stage& stage, const Eth0Finding&) {
  // A link there is refused by removeOwn.
  const std::optional<std::string> own = ownNetworkFileThere(stage);
  if (!own)
    return std::nullopt;
  return takenBack([&] { return removeOwn(*own); }, [&] { return networkdApply(stage); });
}

std::optional<std::string> networkdLeftover(const Stage& stage) {
  return ownNetworkFileThere(stage) ? std::optional<std::string>(ownNetworkFile()) : std::nullopt;
}

Outcome networkdTakeBackLeftover(const Stage& stage) {
  return removeOwn(onMachine(stage, ownNetworkFile()));
}

}  // namespace

const Road kNetworkdRoad = {Eth0Manager::networkd,   "systemd-networkd", networkdDetect,
                            networkdStatic,          networkdGiveBack,   networkdLeftover,
                            networkdTakeBackLeftover};
