// SPDX-License-Identifier: MIT
#pragma once

#include "appliance/config.h"
#include "network/eth0_manager.h"
#include "network/road_steps.h"
#include "util/debug_log.h"

// Handing eth0's static address to the program that manages it, in that
// program's own format, so that the address holds when the lease would be
// renewed, when the manager restarts and at the next boot, and the manager
// writes the name server itself. /etc/resolv.conf is written only on
// ifupdown's road, whose static method writes none, and only once eth0 is up
// with the static stanza; its DHCP road empties it again where it still holds
// just that line.
// Tonewell writes and removes only what is its own: NetworkManager's
// profile kOwnProfileName, systemd-networkd's file kOwnNetworkFileName in
// kNetworkdFolder, its block in kDhcpcdConf, and ifupdown's eth0 stanza,
// with the owner's interfaces file kept as kInterfacesOriginal.

// After the finding on the console and in the debug log (after
// kStaticIpFindingLine): the manager took the address; the manager already
// held it, so nothing was done; a step failed, and the address may not hold.
inline constexpr const char* kHandedText = "; the static address was handed to it";
inline constexpr const char* kAlreadyHeldText = "; it already holds the static address";
inline constexpr const char* kNotAppliedText = "; the static address was not applied";

// Debug lines of the DHCP road, written only when something of Tonewell's
// was found: the start, the finding followed by kGivenBackText (also on the
// console) or by kNotGivenBackText, and, as on the static road, the step
// that failed.
inline constexpr const char* kDhcpStartLine = "###setDHCP start";
inline constexpr const char* kDhcpFindingLine = "#setDHCP --> ";
inline constexpr const char* kGivenBackText =
    "; Tonewell's static address was removed and eth0 given back to DHCP";
inline constexpr const char* kNotGivenBackText = "; Tonewell's static address was not removed";
// In place of kNotGivenBackText when Tonewell's part was removed but a step
// after it failed.
inline constexpr const char* kRemovedNotGivenBackText =
    "; Tonewell's static address was removed, but eth0 was not given back to DHCP";
inline constexpr const char* kDhcpStepFailedLine = "#setDHCP --> failed step: ";

// Hands the static address of `network` to the manager `finding` names (one
// managerTakesAddress accepts): writes Tonewell's own profile, file, block
// or stanza and has the manager apply it, unless it already says the same.
// Prints one line, the finding followed by kHandedText, kAlreadyHeldText or
// kNotAppliedText, and logs it after kStaticIpFindingLine; a failing step is
// then logged with kStaticStepFailedLine, the step, its status and what it
// printed, and no later step is run. `stage` is the machine the roads work
// on: this one by default.
void handToManager(const Eth0Finding& finding, const NetworkConfig& network, const DebugLog& log,
                   const Stage& stage = Stage());

// A part of Tonewell's left with a manager that does not manage eth0 now (a
// manager switched between starts): after "Tonewell's static address for
// MANAGER in PATH", a static start says kLeftoverKeptText and changes
// nothing of it (that manager may only be slow to start); a DHCP start takes
// it back from its file and says kLeftoverRemovedText, or
// kLeftoverNotRemovedText with the failed step in the debug log.
inline constexpr const char* kLeftoverKeptText =
    " is left, and eth0 is not managed by it now; a start with DHCP removes it";
inline constexpr const char* kLeftoverRemovedText = " was removed: eth0 is not managed by it now";
inline constexpr const char* kLeftoverNotRemovedText =
    " was not removed, and eth0 is not managed by it now";

// On a static start, after the road: names each part of Tonewell's left
// with another manager than `finding`'s, on the console and in the debug log
// (after kStaticIpFindingLine).
void nameLeftovers(const Eth0Finding& finding, const DebugLog& log, const Stage& stage = Stage());

// For a start whose address is DHCP: where the manager of eth0 holds
// Tonewell's own profile, file, block or stanza, removes it (putting the
// owner's interfaces file back) and has the manager take eth0 back to DHCP,
// saying so as handToManager does. Where there is nothing of Tonewell's,
// does nothing at all and writes nothing. Parts of Tonewell's left with a
// manager that does not manage eth0 now are taken back from their files.
void giveEth0BackToDhcp(const DebugLog& log, const Stage& stage = Stage());
