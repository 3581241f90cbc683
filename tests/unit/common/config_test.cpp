// SPDX-License-Identifier: MIT
#include "common/config.h"

#include <gtest/gtest.h>

#include "common/dotted_address.h"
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

// The start tests these paths for existence and the dialogues write them.
TEST(ConfigTest, SettingsFilesLiveInTheApplianceConfigFolder) {
  EXPECT_EQ(PlayerConfig().configFile, "/tonewell/config/tone.conf");
  EXPECT_EQ(NetworkConfig().configFile, "/tonewell/config/network.conf");
}
