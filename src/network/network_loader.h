// SPDX-License-Identifier: MIT
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "appliance/config.h"
#include "util/debug_log.h"

// The debug line that opens the loader's report.
inline constexpr const char* kLoadNetworkStartLine = "### Load network config start";
// Follows the start line when the file could not be read whole; followed by
// the file's path, ": " and the reason.
inline constexpr const char* kNetworkNotReadLine = "#loadNetworkCfg# settings not read from ";
// Follows them for each line that names a key but holds a NUL byte; followed
// by the file's path, ": ", the key and kNulByteReason.
inline constexpr const char* kNetworkLineNotUsedLine = "#loadNetworkCfg# line not used in ";

// Later starts: reads the file named by `network.configFile` into the four
// settings of `network` (see readNetworkSettings). A file that cannot be
// opened, or is not a regular file (readSettingsFile), reads as empty. Logs to
// `log` "### Load network config start" whether or not the file opened, then
// kNetworkNotReadLine and the reason when it could not be read whole, then
// kNetworkLineNotUsedLine for each line not used because it holds a NUL byte
// (named on the console too, lineNotUsedText), then always the four settings
// as they stand afterwards (networkDebugLines).
void loadNetworkSettings(NetworkConfig& network, const DebugLog& log);

// Reads settings lines leniently, as applySettingLine does: the field is the
// first of IP, Netmask, Broadcast, DefaultRoute whose name occurs in the text
// before the line's first "=" (case-sensitive), and its value is the text
// after it, untrimmed. Lines naming no key are ignored; the last line for a
// key wins; fields no line names keep their values. A line holding a NUL byte
// is not used; the keys of such lines are returned (applySettingLines). An
// address that is the word DHCP once blanks, tabs and carriage returns
// around it are taken away is that word; any other value stays as written.
std::vector<std::string> readNetworkSettings(std::istream& in, NetworkConfig& network);

// The four settings as "Key=value" lines in file order, empty values included.
std::vector<std::string> networkDebugLines(const NetworkConfig& network);
