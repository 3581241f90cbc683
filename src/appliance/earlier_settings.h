// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "util/debug_log.h"
#include "util/machine.h"

// The folder the appliances have kept their settings in from the first
// release on. A build that keeps them in another folder (Debian's package:
// /etc/tonewell) reads a settings file from here while its own folder lacks
// it, so that the answers of a first start made before the move still count.
// Nothing is ever written here by such a build.
inline constexpr const char* kApplianceSettingsFolder = "/tonewell/config";

// Debug line of a settings file read from the appliances' folder; the file
// read and the one missing follow.
inline constexpr const char* kDebugEarlierSettings = "#settingsFolder# read ";
inline constexpr const char* kDebugEarlierSettingsInstead = " instead of ";

// The same file in `earlierFolder` when `path` names a file right in
// `folder` and the two folders differ; nothing otherwise.
std::optional<std::string> earlierSettingsPath(const std::string& path, const std::string& folder,
                                               const std::string& earlierFolder);

// The settings file a start reads for `path`, one of this build's two: `path`
// itself unless it is missing on `machine` and the earlier folder there holds
// the same file. The path returned is the machine's own, not below its root.
std::string settingsFileToRead(const std::string& path, const Machine& machine = thisMachine());

// Points `configFile` at the earlier folder's file where settingsFileToRead
// says so, and writes a debug line saying which file is read instead.
void readEarlierSettingsWhereMissing(std::string& configFile, const DebugLog& log);

// Every path a start reads a settings file from: this build's two and, where
// its folder is another, their places in the earlier folder. The debug log is
// never written at any of them.
std::vector<std::string> settingsFilePaths();
