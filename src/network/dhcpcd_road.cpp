// SPDX-License-Identifier: MIT
// dhcpcd's road: Tonewell's own block in dhcpcd.conf, then dhcpcd -n.
#include "network/road.h"

#include <sys/stat.h>
#include <unistd.h>

#include "network/manager_commands.h"
#include "network/manager_texts.h"
#include "util/read_text.h"

namespace {

std::optional<Eth0Finding> dhcpcdDetect(const Eth0Facts& facts) {
  if (!isRunning(facts, "dhcpcd"))
    return std::nullopt;
  return Eth0Finding{Eth0Manager::dhcpcd, ""};
}

// The text of dhcpcd.conf below the stage's root; nothing when it cannot be
// read.
std::optional<std::string> dhcpcdConfText(const Stage& stage) {
  return readText(onMachine(stage, kDhcpcdConf));
}

// dhcpcd.conf without Tonewell's block; nothing when it holds none (or
// cannot be read).
std::optional<std::string> withoutOwnBlockThere(const Stage& stage) {
  const std::optional<std::string> conf = dhcpcdConfText(stage);
  if (!conf || withoutOwnBlock(*conf) == *conf)
    return std::nullopt;
  return withoutOwnBlock(*conf);
}

Applied dhcpcdStatic(const Stage& stage, const NetworkConfig& network) {
  const std::string path = onMachine(stage, kDhcpcdConf);
  const std::optional<std::string> conf = dhcpcdConfText(stage);
  if (!conf)
    return {true, failedStep(std::string("read ") + kDhcpcdConf, "it cannot be read")};
  const std::string wanted = withOwnBlock(*conf, dhcpcdBlockText(network).value_or(""));
  if (wanted == *conf)
    return holdsNow(stage, network) ? Applied{false, {}}
                                    : Applied{true, runStep(stage, dhcpcdRebindCommand())};
  // One rewrite, an older block (or what is left of one) replaced by the
  // new one at the end: an interruption leaves the old text or the new.
  return {true, inOrder([&] { return rewriteOwn(stage, path, wanted); },
                        [&] { return runStep(stage, dhcpcdRebindCommand()); })};
}

std::optional<Applied> dhcpcdGiveBack(const Stage& stage, const Eth0Finding&) {
  const std::optional<std::string> owners = withoutOwnBlockThere(stage);
  if (!owners)
    return std::nullopt;
  return takenBack([&] { return rewriteOwn(stage, onMachine(stage, kDhcpcdConf), *owners); },
                   [&] { return runStep(stage, dhcpcdRebindCommand()); });
}

std::optional<std::string> dhcpcdLeftover(const Stage& stage) {
  return withoutOwnBlockThere(stage) ? std::optional<std::string>(kDhcpcdConf) : std::nullopt;
}

Outcome dhcpcdTakeBackLeftover(const Stage& stage) {
  const std::optional<std::string> conf = dhcpcdConfText(stage);
  if (!conf)
    return failedStep(std::string("read ") + kDhcpcdConf, "it cannot be read");
  return rewriteOwn(stage, onMachine(stage, kDhcpcdConf), withoutOwnBlock(*conf));
}

}  // namespace

const Road kDhcpcdRoad = {Eth0Manager::dhcpcd, "dhcpcd",       dhcpcdDetect,          dhcpcdStatic,
                          dhcpcdGiveBack,      dhcpcdLeftover, dhcpcdTakeBackLeftover};
