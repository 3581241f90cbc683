// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "network/eth0_facts.h"

// Who manages eth0, judged from what runs on the machine and how it is
// configured, not from what is installed.
enum class Eth0Manager {
  nobody,          // no DHCP client nor network manager runs
  udhcpc,          // BusyBox's DHCP client, alone
  networkManager,  // NetworkManager, eth0 not left unmanaged
  networkd,        // systemd-networkd, with a .network file matching eth0
  dhcpcd,          // the dhcpcd daemon
  ifupdown,        // an "iface eth0 inet dhcp" stanza with a client under it
  other,           // another network manager or DHCP client
  noEth0,          // the machine has no interface called eth0
};

struct Eth0Finding {
  Eth0Manager manager = Eth0Manager::nobody;
  // The client under ifupdown (empty when none runs), the other program's
  // name, or the wired card found in place of eth0 (empty when none).
  std::string detail;
  // ifupdown's eth0 stanza is the static one Tonewell wrote in place of the
  // owner's dhcp one.
  bool ownStanza = false;
};

// The finding for a machine without eth0 (facts.eth0 false): the first
// wired card found in its place, if any.
Eth0Finding missingEth0Finding(const Eth0Facts& facts);

// The manager of eth0 where no road's row takes the facts (road_table.h):
// udhcpc running; another known manager or client running; an ifupdown dhcp
// stanza for eth0 alone (its client not running, yet or any more); nobody.
Eth0Finding findUnroadedManager(const Eth0Facts& facts);

// What was found, as the console and the debug log name it, such as "eth0
// is managed by connman" or "no eth0: the card is end0 — add net.ifnames=0
// to the kernel command line".
std::string findingText(const Eth0Finding& finding);

// True when the static address script is the way to set eth0's address:
// nobody manages it, or BusyBox's udhcpc does, alone or under ifupdown, and
// stopping it keeps the address until the next boot.
bool scriptSetsAddress(const Eth0Finding& finding);

// True when the address is handed to the manager in its own format:
// NetworkManager, systemd-networkd, dhcpcd, and ifupdown with dhclient or
// dhcpcd under it or with Tonewell's own stanza in place.
bool managerTakesAddress(const Eth0Finding& finding);
