// SPDX-License-Identifier: MIT
#pragma once

#include <span>

#include "network/eth0_facts.h"
#include "network/eth0_manager.h"
#include "network/road.h"

// The managers' roads, in the order the start tries them: where two
// managers could claim eth0, the earlier one's row decides.
std::span<const Road* const> roads();

// The road of `manager`; nothing for a finding no road hands the address to
// (nobody, udhcpc, another program, no eth0).
const Road* roadOf(Eth0Manager manager);

// The manager of eth0 the facts show, judged from what runs on the machine
// and how it is configured, not from what is installed. The first of these
// that holds decides: no eth0; the roads' rows in their order
// (NetworkManager running and not leaving eth0 alone; systemd-networkd
// running with a file matching eth0; Tonewell's own static stanza in
// ifupdown's file, or an ifupdown dhcp stanza for eth0 with its client
// running; the dhcpcd daemon running); then findUnroadedManager.
Eth0Finding findEth0Manager(const Eth0Facts& facts);
