// SPDX-License-Identifier: MIT
// The other half of each measured pair: runs exactly the shell commands that
// a later start with a static address runs, built by the same functions, and
// the one-second pause, and nothing else: no stage logic, no player birth,
// no pinning or scheduling. What a start takes beyond this is Tonewell's own.
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "appliance/config.h"
#include "appliance/player_account.h"
#include "appliance/player_lookup.h"
#include "network/network_loader.h"
#include "network/script_file.h"
#include "network/static_ip.h"
#include "player/player_command.h"
#include "player/player_settings.h"
#include "util/debug_log.h"
#include "util/shell.h"

int main() {
  // The look for a player already running; the interrupts are written
  // without a command.
  (void)shellOutput(playerLookupCommand(playerAccount().uid));
  (void)runShell("clear");
  sleep(1);

  NetworkConfig network;
  std::ifstream networkFile(kNetworkSettingsPath);
  readNetworkSettings(networkFile, network);
  const std::string path = "/tmp/commands-only.sh";
  (void)createScriptFile(path, staticScriptText(network));
  (void)runShell("chmod +x " + path);
  (void)runShell(path);
  (void)runShell("rm " + path);

  PlayerConfig config;
  std::ifstream playerFile(kPlayerSettingsPath);
  parsePlayerSettings(playerFile, config);
  (void)runShell(buildCommand(config, DebugLog()));
  (void)shellOutput(playerLookupCommand(playerAccount().uid));
  return 0;
}
