// SPDX-License-Identifier: MIT
// systemd-networkd's road: Tonewell's own .network file, then networkctl.
#include "network/road.h"

#include <sys/stat.h>
#include <unistd.h>

#include "common/read_text.h"
#include "network/eth0_facts.h"
#include "network/manager_commands.h"
#include "network/manager_texts.h"

namespace {

std::string ownNetworkFile() {
  return std::string(kNetworkdFolder) + "/" + kOwnNetworkFileName;
}

Applied networkdStatic(const Stage& stage, const NetworkConfig& network) {
  const std::string text = networkdFileText(network).value_or("");
  const auto apply = [&] {
    return inOrder([&] { return runStep(stage, networkdReloadCommand()); },
                   [&] { return runStep(stage, networkdReconfigureCommand()); });
  };
  // A link of the owner's to /dev/null there masks Tonewell's file: it is
  // left as the owner made it.
  if (maskedWithDevNull(ownNetworkFile()))
    return {true, Failed{"write " + ownNetworkFile(),
                         "the owner masked it with a link to /dev/null; it is left so", true}};
  // systemd-networkd applies the first file in name order that matches.
  const std::vector<std::string> matching = networkdFilesForEth0();
  if (!matching.empty() && matching.front() != ownNetworkFile() &&
      matching.front().substr(matching.front().rfind('/') + 1) < kOwnNetworkFileName)
    return {true, Failed{"write " + ownNetworkFile(),
                         matching.front() +
                             " matches eth0 and comes before it: systemd-networkd applies that "
                             "file, not Tonewell's",
                         true}};
  if (rootsFileAt(ownNetworkFile()) && readText(ownNetworkFile()) == text)
    return holdsNow(stage, network) ? Applied{false, std::nullopt} : Applied{true, apply()};
  return {true, inOrder([&] { return writeOwn(ownNetworkFile(), text); }, apply)};
}

std::optional<Applied> networkdGiveBack(const Stage& stage, const Eth0Finding&) {
  struct stat st {};
  // A link there is refused by removeOwn; the owner's mask is not ours.
  if (::lstat(ownNetworkFile().c_str(), &st) != 0 || maskedWithDevNull(ownNetworkFile()))
    return std::nullopt;
  return takenBack([&] { return removeOwn(ownNetworkFile()); },
                   [&] {
                     return inOrder([&] { return runStep(stage, networkdReloadCommand()); },
                                    [&] { return runStep(stage, networkdReconfigureCommand()); });
                   });
}

std::optional<std::string> networkdLeftover() {
  struct stat st {};
  if (::lstat(ownNetworkFile().c_str(), &st) != 0 || maskedWithDevNull(ownNetworkFile()))
    return std::nullopt;
  return ownNetworkFile();
}

StepResult networkdTakeBackLeftover(const Stage&) {
  return removeOwn(ownNetworkFile());
}

}  // namespace

const Road kNetworkdRoad = {Eth0Manager::networkd, "systemd-networkd", networkdStatic,
                            networkdGiveBack,      networkdLeftover,   networkdTakeBackLeftover};
