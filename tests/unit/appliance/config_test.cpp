// SPDX-License-Identifier: MIT
#include "appliance/config.h"

#include <gtest/gtest.h>

#include "appliance/dotted_settings.h"
#include "player/player_command.h"

// What a record holds before any settings file or answer fills it is what a
// start does when nothing fills it: no device, server or options passed to
// the player, no static address applied, no debug log written.
TEST(ConfigTest, FreshRecordsMeanNothingPassedAndNothingApplied) {
  PlayerConfig config;
  const DebugLog log;
  EXPECT_EQ(buildCommand(config, log), "squeezelite -z -D -n  -M  -a  -b  -p ");
  EXPECT_FALSE(log.on);

  NetworkConfig network;
  EXPECT_NE(network.ip, kDhcpWord);
  EXPECT_FALSE(hasDottedSettings(network));
}

// The start tests these paths for existence and the dialogues write them:
// both right in the build's settings folder, an absolute path.
TEST(ConfigTest, SettingsFilesLiveInTheBuildsSettingsFolder) {
  const std::string folder = kSettingsFolder;
  ASSERT_EQ(folder.front(), '/');
  ASSERT_NE(folder.back(), '/');
  EXPECT_EQ(PlayerConfig().configFile, folder + "/tone.conf");
  EXPECT_EQ(NetworkConfig().configFile, folder + "/network.conf");
}
