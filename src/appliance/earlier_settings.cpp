// SPDX-License-Identifier: MIT
#include "appliance/earlier_settings.h"

#include "appliance/config.h"
#include "util/read_text.h"

// Lets a build with a settings folder of its own fall back on the appliances' folder, one file at
// a time. earlierSettingsPath only rewrites the path; settingsFileToRead adds the tests for
// existence, and readEarlierSettingsWhereMissing applies its choice to a configuration. Where both
// folders are the same, no path has an earlier place.
std::optional<std::string> earlierSettingsPath(const std::string& path, const std::string& folder,
                                               const std::string& earlierFolder) {
  // The slash keeps a sibling such as /etc/tonewell2/tone.conf from matching /etc/tonewell.
  const std::string prefix = folder + "/";
  if (folder == earlierFolder || path.compare(0, prefix.size(), prefix) != 0)
    return std::nullopt;
  const std::string name = path.substr(prefix.size());
  if (name.empty() || name.find('/') != std::string::npos)
    return std::nullopt;
  // For example, /etc/tonewell/tone.conf becomes /tonewell/config/tone.conf.
  return earlierFolder + "/" + name;
}

std::string settingsFileToRead(const std::string& path, const Machine& machine) {
  const std::optional<std::string> earlier =
      earlierSettingsPath(path, kSettingsFolder, kApplianceSettingsFolder);
  // With neither file there, `path` itself is returned.
  if (earlier && !fileExists(onMachine(machine, path)) && fileExists(onMachine(machine, *earlier)))
    return *earlier;
  return path;
}

void readEarlierSettingsWhereMissing(std::string& configFile, const DebugLog& log) {
  const std::string read = settingsFileToRead(configFile);
  if (read == configFile)
    return;
  debugLog(log, kDebugEarlierSettings + read + kDebugEarlierSettingsInstead + configFile);
  configFile = read;
}

std::vector<std::string> settingsFilePaths() {
  std::vector<std::string> paths;
  for (const char* settings : {kNetworkSettingsPath, kPlayerSettingsPath}) {
    paths.emplace_back(settings);
    if (auto earlier = earlierSettingsPath(settings, kSettingsFolder, kApplianceSettingsFolder))
      paths.push_back(*earlier);
  }
  return paths;
}
