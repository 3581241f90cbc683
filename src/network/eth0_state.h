// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "appliance/config.h"

// What eth0 holds now, as ip(8) shows it: a later start judges by it
// whether a manager's part of Tonewell's must be applied again (a step that
// failed last time, a manager that lost it), not by what was written.

// The commands whose output eth0Holds reads: eth0's IPv4 addresses, one a
// line, and the default routes.
std::string eth0AddressQuery();
std::string defaultRouteQuery();

// True when eth0 holds the static address of `network` (settings that
// checkStaticAddress accepts): the address with its prefix among
// `addresses` (what eth0AddressQuery printed), a default route through the
// gateway on eth0 among `routes` (what defaultRouteQuery printed), and the
// gateway as a name server in `resolvConf` (resolv.conf's text; nothing
// where another program keeps it, as a link there says, so that its own
// name server counts).
bool eth0Holds(const NetworkConfig& network, const std::string& addresses,
               const std::string& routes, const std::optional<std::string>& resolvConf);
