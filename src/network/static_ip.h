// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "appliance/config.h"
#include "network/step_lines.h"
#include "util/debug_log.h"
#include "util/outcome.h"

// Debug lines of setStaticIP.
inline constexpr const char* kStaticIpStartLine = "###setStaticIP start";
inline constexpr const char* kStaticIpRefusedLine = "#setStaticIP --> Cannot set static ip";
// After the refused line when the script could not be written, and when the
// script ran but failed; each followed by the reason.
inline constexpr const char* kStaticScriptNotWrittenLine = "#setStaticIP --> script not written: ";
inline constexpr const char* kStaticScriptFailedLine = "#setStaticIP --> script failed: ";
// After the finding on the console and in the debug log.
inline constexpr const char* kNetworkLeftText = "; the network was left as it was";

// What the console and the debug log (after kStaticIpRefusedLine and
// kStaticIpFindingLine) say of static settings that cannot work: the file
// they came from, why (see checkStaticAddress) and kNetworkLeftText.
std::string refusedAddressText(const std::string& file, const std::string& fault);

// The name of the static address script inside the run's private folder.
inline constexpr const char* kStaticScriptName = "static_network.sh";

// Gives eth0 the static address, default route and name server of
// `network`, through whoever manages eth0: the manager's own configuration
// where one takes it (handToManager), the static address script where
// nobody or udhcpc does. Changes nothing where a setting is no dotted
// address, where there is no eth0 or another program manages it (one
// console line says what was found), or where the script or its private
// folder cannot be made; a step that fails ends the road there, and
// /etc/resolv.conf names the gateway only once the address and the route
// have taken. Every outcome is in the debug log, opened by
// kStaticIpStartLine; the script's standard error still reaches the console.
// Reports nothing to its caller.
void setStaticIP(const NetworkConfig& network, const DebugLog& log);

// The path of the static address script inside `folder`.
std::string staticScriptPath(const std::string& folder);

// The steps of the static address script that must succeed, in order: the
// command that configures eth0 and the one that sets the default route. The
// start itself then makes the default route the only name server in
// /etc/resolv.conf (writeNameServer).
std::vector<std::string> staticScriptSteps(const NetworkConfig& network);

// The exit status with which the script ends when step `index` (counted from
// 0, as staticScriptSteps lists them) fails: the step's line number.
int staticStepStatus(size_t index);

// The four lines of the static address script, each ended by a line feed. It
// stops the DHCP client (finding none running is no failure), then runs the
// steps of staticScriptSteps and ends at the first one that fails, with that
// step's staticStepStatus: a gateway that was not set up never becomes the
// name server.
std::string staticScriptText(const NetworkConfig& network);

// The step whose failure `ran` reports, as an index into staticScriptSteps;
// nothing when the script did not end at a step (it could not be run, or was
// killed).
std::optional<size_t> failedStaticStep(const Outcome& ran);
