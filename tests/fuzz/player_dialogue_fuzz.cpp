// SPDX-License-Identifier: MIT
// The first-run player dialogue fed arbitrary console input and an arbitrary
// device listing: the input up to its first NUL byte is the listing, the rest
// what the operator types. Whatever it stores must read back as the record it
// holds and give the same player command line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz_folder.h"
#include "player/device_listing.h"
#include "player/player_command.h"
#include "player/player_dialogue.h"
#include "player/player_setting_rows.h"
#include "player/player_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const size_t split = text.find('\0');
  std::istringstream listing(text.substr(0, split));
  std::istringstream in(split == std::string::npos ? "" : text.substr(split + 1));
  std::ostringstream out;
  PlayerConfig config;
  config.configFile = fuzzFolder() + "/tone.conf";
  std::remove(config.configFile.c_str());
  (void)askPlayerSettings(readDeviceLines(listing), in, out, config);
  for (const PlayerSettingRow& row : playerSettingRows()) {
    const std::string& value = config.*row.field;
    // Defaults fill every empty answer that has one; the names are not asked.
    if ((value.empty() && *row.fallback) || (row.asked == Asked::never && value != row.fallback))
      std::abort();
    // Every answer that reaches the command line is one its rule takes.
    if (row.asked == Asked::question && !value.empty() && !row.accepts(value))
      std::abort();
  }
  // A chosen device is a name.
  if (!config.output.empty() && !isAlsaDeviceName(config.output))
    std::abort();

  std::ifstream file(config.configFile);
  if (!file)
    return 0;  // not every question was answered
  PlayerConfig loaded;
  parsePlayerSettings(file, loaded);
  // Options too short to count are held for this run but never stored.
  PlayerConfig expected = config;
  if (!hasAdditionalOptions(expected.additionalOptions))
    expected.additionalOptions.clear();
  for (const PlayerSettingRow& row : playerSettingRows()) {
    if (loaded.*row.field != expected.*row.field)
      std::abort();
  }
  if (buildCommand(loaded, DebugLog()) != buildCommand(config, DebugLog()))
    std::abort();
  return 0;
}
