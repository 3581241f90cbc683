// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "appliance/config.h"

// ifupdown's interfaces.d: where the owner's interfaces file reads it,
// Tonewell's static stanza for eth0 goes into a file of its own there, and
// the owner's dhcp stanza is set aside in the owner's file (ifupdown applies
// every "iface eth0" stanza it reads, so both cannot stay). Pure text:
// nothing here reads or writes a file.

inline constexpr const char* kInterfacesFolder = "/etc/network/interfaces.d";
inline constexpr const char* kInterfacesOwnFile = "/etc/network/interfaces.d/tonewell-eth0";

// The line that stands in the owner's file where its "iface eth0 inet dhcp"
// stanza was, while Tonewell's file holds eth0's static stanza.
inline constexpr const char* kSetAsideLine =
    "# tonewell: eth0's dhcp stanza is set aside while interfaces.d/tonewell-eth0 gives eth0 "
    "its static address";

// What the road says, on the console and in the debug log, after the
// finding, when it hands the address over this way.
inline constexpr const char* kInterfacesDText =
    "eth0's static stanza is in /etc/network/interfaces.d/tonewell-eth0; the dhcp stanza in "
    "/etc/network/interfaces is set aside until a start with DHCP";

// True when an interfaces(5) text reads every file of interfaces.d, as
// Debian's installer writes it: "source /etc/network/interfaces.d/*" or
// "source-directory /etc/network/interfaces.d" (the folder also as a path
// relative to the file's, as ifupdown takes it, and "source-dir").
bool sourcesInterfacesD(const std::string& interfaces);

// Tonewell's file in interfaces.d: a comment saying whose it is, then
// staticStanzaText.
std::string ownInterfacesFileText(const NetworkConfig& network);

// The owner's text with its first "iface eth0 inet dhcp" stanza (its line
// and option lines) replaced by kSetAsideLine; nothing when it has none.
std::optional<std::string> withDhcpStanzaSetAside(const std::string& interfaces);

// The owner's text with kSetAsideLine replaced by `stanza`; nothing when the
// line is not there.
std::optional<std::string> withDhcpStanzaPutBack(const std::string& interfaces,
                                                 const std::string& stanza);
