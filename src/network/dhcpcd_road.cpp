// SPDX-License-Identifier: MIT
// dhcpcd's road: Tonewell's own block in dhcpcd.conf, then dhcpcd -n.
#include "network/road.h"

#include <sys/stat.h>
#include <unistd.h>

#include "common/read_text.h"
#include "network/manager_commands.h"
#include "network/manager_texts.h"

namespace {

Applied dhcpcdStatic(const Stage& stage, const NetworkConfig& network) {
  const std::optional<std::string> conf = readText(kDhcpcdConf);
  if (!conf)
    return {true, Failed{std::string("read ") + kDhcpcdConf, "it cannot be read"}};
  const std::string wanted = withOwnBlock(*conf, dhcpcdBlockText(network).value_or(""));
  if (wanted == *conf)
    return holdsNow(stage, network) ? Applied{false, std::nullopt}
                                    : Applied{true, runStep(stage, dhcpcdRebindCommand())};
  // One rewrite, an older block (or what is left of one) replaced by the
  // new one at the end: an interruption leaves the old text or the new.
  return {true, inOrder([&] { return rewriteOwn(kDhcpcdConf, wanted); },
                        [&] { return runStep(stage, dhcpcdRebindCommand()); })};
}

std::optional<Applied> dhcpcdGiveBack(const Stage& stage, const Eth0Finding&) {
  const std::optional<std::string> conf = readText(kDhcpcdConf);
  if (!conf || withoutOwnBlock(*conf) == *conf)
    return std::nullopt;
  const std::string owners = withoutOwnBlock(*conf);
  return takenBack([&] { return rewriteOwn(kDhcpcdConf, owners); },
                   [&] { return runStep(stage, dhcpcdRebindCommand()); });
}

std::optional<std::string> dhcpcdLeftover() {
  const std::optional<std::string> conf = readText(kDhcpcdConf);
  if (!conf || withoutOwnBlock(*conf) == *conf)
    return std::nullopt;
  return kDhcpcdConf;
}

StepResult dhcpcdTakeBackLeftover(const Stage&) {
  const std::optional<std::string> conf = readText(kDhcpcdConf);
  if (!conf)
    return Failed{std::string("read ") + kDhcpcdConf, "it cannot be read"};
  return rewriteOwn(kDhcpcdConf, withoutOwnBlock(*conf));
}

}  // namespace

const Road kDhcpcdRoad = {Eth0Manager::dhcpcd, "dhcpcd",       dhcpcdStatic,
                          dhcpcdGiveBack,      dhcpcdLeftover, dhcpcdTakeBackLeftover};
