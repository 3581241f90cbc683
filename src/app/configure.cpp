// SPDX-License-Identifier: MIT
#include "app/configure.h"

#include <iostream>
#include <optional>
#include <sstream>

#include "network/network_dialogue.h"
#include "network/network_loader.h"
#include "network/network_settings.h"
#include "player/player_dialogue.h"
#include "player/player_settings.h"
#include "util/read_text.h"

namespace {

// A dialogue stores its file only once every question is answered; an
// ended one returns as done with nothing written. The file then holds what
// the record holds only when the answers were all given and stored.
bool reportStore(const Outcome& outcome, const std::string& path, const std::string& text,
                 std::ostream& out) {
  if (!outcome.done) {
    out << kConfigureNotStored << path << ": " << outcome.reason << std::endl;
    return false;
  }
  if (readText(path) != text) {
    out << kConfigureEnded << path << std::endl;
    return false;
  }
  out << kConfigureStored << path << std::endl;
  return true;
}

}  // namespace

std::vector<std::string> configureRefusal(const StartLock& lock) {
  switch (lock.state) {
    case LockState::taken: return {};
    case LockState::busy: return {startRunningLine(lock.holder), kConfigureBesideAStart};
    case LockState::unavailable: return {kConfigureNoLock + lock.outcome.reason};
  }
  return {};
}

bool configureSettings(NetworkConfig& network, PlayerConfig& player,
                       const std::vector<std::string>& deviceLines, std::istream& in,
                       std::ostream& out, ConfigurePart part) {
  // The values in use are offered as the answers.
  std::optional<NetworkConfig> networkInUse;
  if (const std::optional<std::string> text = readText(network.configFile)) {
    std::istringstream file(*text);
    (void)readNetworkSettings(file, networkInUse.emplace());
  }
  std::optional<PlayerConfig> playerInUse;
  if (const std::optional<std::string> text = readText(player.configFile)) {
    std::istringstream file(*text);
    (void)parsePlayerSettings(file, playerInUse.emplace());
  }
  if (part != ConfigurePart::player) {
    const Outcome network_stored =
        askNetworkSettings(network, in, out, {}, networkInUse ? &*networkInUse : nullptr);
    if (!reportStore(network_stored, network.configFile, networkSettingsText(network), out))
      return false;
  }
  if (part != ConfigurePart::network) {
    const Outcome player_stored =
        askPlayerSettings(deviceLines, in, out, player, {}, playerInUse ? &*playerInUse : nullptr);
    if (!reportStore(player_stored, player.configFile, playerSettingsText(player), out))
      return false;
  }
  out << kConfigureRestart << std::endl;
  if (part != ConfigurePart::player && network.ip != kDhcpWord)
    out << kConfigureSshWarning << std::endl;
  return true;
}

int configureOnTerminal(ConfigurePart part) {
  const StartLock lock = takeStartLock();
  const std::vector<std::string> refusal = configureRefusal(lock);
  for (const std::string& line : refusal)
    std::cout << line << std::endl;
  if (!refusal.empty())
    return 1;
  NetworkConfig network;
  PlayerConfig player;
  // The network part needs no device listing.
  const std::vector<std::string> devices =
      part == ConfigurePart::network ? std::vector<std::string>{} : listedDevices();
  return configureSettings(network, player, devices, std::cin, std::cout, part) ? 0 : 1;
}
