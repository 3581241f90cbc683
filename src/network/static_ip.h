#pragma once

#include <string>

#include "common/config.h"
#include "common/debug_log.h"

// Debug lines of setStaticIP.
inline constexpr const char* kStaticIpStartLine = "###setStaticIP start";
inline constexpr const char* kStaticIpRefusedLine = "#setStaticIP --> Cannot set static ip";
// After the refused line when the script could not be written, and when the
// script ran but failed; each followed by the reason.
inline constexpr const char* kStaticScriptNotWrittenLine = "#setStaticIP --> script not written: ";
inline constexpr const char* kStaticScriptFailedLine = "#setStaticIP --> script failed: ";

// The name of the static address script inside the run's private folder.
inline constexpr const char* kStaticScriptName = "static_network.sh";

// Applies the static address, default route and name server of `network`:
// when all four settings are dotted addresses, makes a private folder (see
// makePrivateFolder), writes staticScriptText into it (see createScriptFile),
// makes the script executable, runs it and removes it through the shell, then
// removes the folder. Otherwise, or when the folder or the script cannot be
// created, runs nothing, leaves nothing behind and leaves the network as it
// is. Reports nothing to its caller; logs to `log`
// "###setStaticIP start" and, on failure, "#setStaticIP --> Cannot set static
// ip", followed by kStaticScriptNotWrittenLine and the reason when the folder
// or the script could not be made. A script that ran and failed is logged
// with kStaticScriptFailedLine and its exit status.
void setStaticIP(const NetworkConfig& network, const DebugLog& log);

// The path of the static address script inside `folder`.
std::string staticScriptPath(const std::string& folder);

// The five lines of the static address script, each ended by a line feed. It
// stops the DHCP client, configures eth0, sets the default route and makes
// the default route the only name server in /etc/resolv.conf.
std::string staticScriptText(const NetworkConfig& network);
