// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "appliance/config.h"

// The static address of `network` in each network manager's own format, and
// the edits that add Tonewell's own part to a manager's file or take it out
// again, touching nothing else in it. Pure text: nothing here reads or
// writes a file. Every function expects settings that hasDottedSettings
// accepts.

// The name Tonewell's own NetworkManager profile and systemd-networkd file
// bear, and the lines that enclose its block in dhcpcd.conf; the DHCP
// road's profile kept in NetworkManager's memory alone.
inline constexpr const char* kOwnProfileName = "tonewell-eth0";
inline constexpr const char* kOwnFallbackName = "tonewell-eth0-dhcp";
inline constexpr const char* kOwnNetworkFileName = "05-tonewell-eth0.network";
inline constexpr const char* kOwnBlockBegin = "# tonewell: static address of eth0";
inline constexpr const char* kOwnBlockEnd = "# tonewell: end";

// Where the managers' files are: Tonewell's own .network file goes into
// kNetworkdFolder; its block into kDhcpcdConf; ifupdown's kInterfacesFile
// gets eth0's stanza made static, the owner's text kept as
// kInterfacesOriginal until the DHCP road puts it back.
inline constexpr const char* kNetworkdFolder = "/etc/systemd/network";
// Where NetworkManager keeps the profile nmcli adds for Tonewell.
inline constexpr const char* kNmProfileFile =
    "/etc/NetworkManager/system-connections/tonewell-eth0.nmconnection";
inline constexpr const char* kDhcpcdConf = "/etc/dhcpcd.conf";
inline constexpr const char* kInterfacesFile = "/etc/network/interfaces";
inline constexpr const char* kInterfacesOriginal = "/etc/network/interfaces.tonewell-orig";

// The address with its prefix, as the managers write it: 192.168.1.20/24;
// nothing when the netmask is no prefix (prefixLength).
std::optional<std::string> addressWithPrefix(const NetworkConfig& network);

// systemd-networkd's .network file for eth0 with the static address, the
// gateway and the gateway as name server. Nothing when the netmask is no
// prefix.
std::optional<std::string> networkdFileText(const NetworkConfig& network);

// dhcpcd.conf's block for eth0, between kOwnBlockBegin and kOwnBlockEnd.
// Nothing when the netmask is no prefix.
std::optional<std::string> dhcpcdBlockText(const NetworkConfig& network);

// `conf` without Tonewell's block (the lines from kOwnBlockBegin to
// kOwnBlockEnd, both included); unchanged when it holds none. A begin line
// without its end takes nothing out: the owner's lines after it stay.
std::string withoutOwnBlock(const std::string& conf);

// `conf` with Tonewell's block `block` in place of any earlier one, at its
// end.
std::string withOwnBlock(const std::string& conf, const std::string& block);

// The first "iface eth0 inet METHOD" stanza of an interfaces(5) text, its
// line and its option lines; nothing when the text has none.
std::optional<std::string> eth0StanzaText(const std::string& interfaces, const std::string& method);

// An interfaces(5) text with its first "iface eth0 inet METHOD" stanza (its
// line and its option lines) replaced by `stanza`, the rest kept as it is;
// nothing when the text has no such stanza.
std::optional<std::string> withEth0Stanza(const std::string& interfaces, const std::string& method,
                                          const std::string& stanza);

// Tonewell's static stanza for eth0: the address, netmask, broadcast address
// and gateway of `network`, the gateway as its name server.
std::string staticStanzaText(const NetworkConfig& network);

// An interfaces(5) text with its "iface eth0 inet dhcp" stanza made static
// for `network`, the gateway as its name server: the stanza's line and its
// option lines are replaced, the rest kept. Nothing when the text has no such stanza.
std::optional<std::string> ifupdownStaticText(const std::string& interfaces,
                                              const NetworkConfig& network);

// The resolv.conf text a start writes once eth0 is up with the static stanza
// of `interfaces` ("nameserver" and the stanza's dns-nameservers); nothing
// when the text holds no "iface eth0 inet static" stanza naming one.
std::optional<std::string> staticStanzaResolvText(const std::string& interfaces);
