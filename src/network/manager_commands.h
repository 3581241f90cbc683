// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "appliance/config.h"

// The commands that hand eth0's static address to the program managing it,
// or give eth0 back to DHCP, as shell texts. Pure text: nothing here runs
// them. Every function that takes settings expects settings that
// hasDottedSettings accepts and a netmask that prefixLength accepts.

// `value` in single quotes for the shell, any single quote in it kept.
std::string shellQuoted(const std::string& value);

// NetworkManager, over its command-line client (which talks to the running
// daemon over D-Bus, so nothing under /etc is written by the caller).

// Prints the fields of Tonewell's own profile that nmStaticSettings sets,
// one a line, in the order nmProfileReport gives them; prints nothing (and
// fails) when there is no such profile.
std::string nmProfileQuery();
// What nmProfileQuery prints when Tonewell's profile holds `network`.
std::string nmProfileReport(const NetworkConfig& network);
// Adds Tonewell's profile for eth0 with the static address of `network`.
std::string nmAddCommand(const NetworkConfig& network);
// Sets the static address of `network` in Tonewell's existing profile.
std::string nmModifyCommand(const NetworkConfig& network);
// Activates Tonewell's profile on eth0.
std::string nmUpCommand();
// Deletes Tonewell's profile; NetworkManager then stops using it on eth0.
std::string nmDeleteCommand();
// Adds a DHCP profile for eth0 that lives only in NetworkManager's memory
// (nothing written to its configuration, gone at the next boot, when
// NetworkManager makes its own default one again) and ranks below every
// other: NetworkManager connects eth0 with the owner's profile where one is
// left, and with this one where Tonewell's was the only one.
std::string nmFallbackCommand();

// systemd-networkd, over networkctl: read the .network files again, then
// apply them to eth0.
std::string networkdReloadCommand();
std::string networkdReconfigureCommand();

// dhcpcd: the running daemon reads its configuration again and rebinds eth0.
std::string dhcpcdRebindCommand();

// ifupdown: eth0 taken down as its stanza said, and up as it says now.
std::string ifdownCommand();
std::string ifupCommand();
// eth0 up as its DHCP stanza says, run by systemd in a service of its own:
// a DHCP client cannot work inside Tonewell's unit (no raw sockets there),
// and outside it a stop of Tonewell's unit does not stop the client. A
// machine not booted with systemd runs ifup itself.
std::string ifupDhcpCommand();
// Removes every IPv4 address left on eth0: the lease stays where the DHCP
// client was stopped without giving it back.
std::string eth0FlushCommand();
