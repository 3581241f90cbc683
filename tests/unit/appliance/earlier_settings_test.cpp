// SPDX-License-Identifier: MIT
#include "appliance/earlier_settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

// Only a file right in the build's own folder has a counterpart in the
// appliances' folder, and only when the two folders differ.
TEST(EarlierSettingsTest, OnlyAFileRightInTheOwnFolderHasOneInTheEarlierFolder) {
  const struct {
    const char* situation;
    const char* path;
    const char* folder;
    std::optional<std::string> earlier;
  } cases[] = {
      {"the network file of a moved folder", "/etc/tonewell/network.conf", "/etc/tonewell",
       "/tonewell/config/network.conf"},
      {"the player file of a moved folder", "/etc/tonewell/tone.conf", "/etc/tonewell",
       "/tonewell/config/tone.conf"},
      {"the same folder", "/tonewell/config/tone.conf", "/tonewell/config", std::nullopt},
      {"a folder that only begins like it", "/etc/tonewellx/tone.conf", "/etc/tonewell",
       std::nullopt},
      {"a file deeper down", "/etc/tonewell/sub/tone.conf", "/etc/tonewell", std::nullopt},
      {"the folder itself", "/etc/tonewell/", "/etc/tonewell", std::nullopt},
      {"another folder", "/tmp/tone.conf", "/etc/tonewell", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.situation);
    EXPECT_EQ(earlierSettingsPath(c.path, c.folder, kApplianceSettingsFolder), c.earlier);
  }
}
