// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "appliance/config.h"
#include "network/eth0_facts.h"
#include "network/eth0_manager.h"
#include "network/road_steps.h"

// One manager's road: how the static address is handed to it in its own
// format, how the DHCP road takes Tonewell's part back, and where that part
// lies when it was left with this manager while another one manages eth0.
// Each road is in a file of its own and works on the machine its stage
// names (the files below its root, the commands through its runner);
// road_table.cpp lists them in the order the start tries them. Adding a
// manager is one file and one row there.
struct Road {
  Eth0Manager manager;
  const char* name;  // the manager, as the console names it
  // The finding when the facts show this manager managing eth0 (a finding
  // managerTakesAddress may still refuse, as ifupdown with udhcpc);
  // nothing when they do not.
  std::optional<Eth0Finding> (*detect)(const Eth0Facts& facts);
  // Writes Tonewell's own profile, file, block or stanza and has the manager
  // apply it, unless it already says the same and eth0 holds it.
  Applied (*handOver)(const Stage& stage, const NetworkConfig& network);
  // The DHCP road: removes Tonewell's part and has the manager take eth0
  // back to DHCP; nothing when nothing of Tonewell's is there.
  std::optional<Applied> (*giveBack)(const Stage& stage, const Eth0Finding& finding);
  // The file that holds Tonewell's part; nothing when there is none.
  std::optional<std::string> (*leftover)(const Stage& stage);
  // Takes that part out of its file, asking the manager nothing (it does not
  // manage eth0 now).
  Outcome (*takeBackLeftover)(const Stage& stage);
};

extern const Road kNmRoad;
extern const Road kNetworkdRoad;
extern const Road kDhcpcdRoad;
extern const Road kIfupdownRoad;
