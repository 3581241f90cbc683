// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "appliance/config.h"
#include "appliance/earlier_settings.h"
#include "sandbox.h"

namespace {

std::string readInsteadLine(const char* earlierFolder, const char* path, const char* name) {
  return std::string("#settingsFolder# read ") + earlierFolder + "/" + name + " instead of " + path;
}

}  // namespace

// A build that keeps its settings elsewhere than the appliances (Debian's
// package, in /etc/tonewell) finds the answers a first start stored in
// /tonewell/config before the move: each file its own folder lacks is read
// there, the debug log says so, and nothing is written to either folder.
// A file its own folder holds wins.
TEST(EarlierSettingsTest, AFileTheOwnFolderLacksIsReadFromTheAppliancesFolder) {
  if (std::string(kSettingsFolder) == kApplianceSettingsFolder)
    GTEST_SKIP() << "this build keeps its settings in the appliances' folder";
  const struct {
    const char* situation;
    bool networkHere;  // network.conf in the build's own folder too
    bool playerHere;   // tone.conf likewise
  } cases[] = {
      {"the own folder empty", false, false},
      {"only the network file moved", true, false},
      {"both files moved", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.situation);
    Sandbox box;
    const std::string earlierPlayer = playerFile({.priority = "60"});
    box.write("earlier/network.conf", "IP=DHCP\n");
    box.write("earlier/tone.conf", earlierPlayer);
    if (c.networkHere)
      box.write("config/network.conf", "IP=DHCP\n");
    if (c.playerHere)
      box.write("config/tone.conf", kDefaultPlayerFile);
    const RunResult result = box.run({.args = {"-d", "/tmp/d.log"}});
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.out.find("Select one output device"), std::string::npos) << result.out;
    const std::vector<std::string> log = box.lines("tmp/d.log");
    const std::string networkLine =
        readInsteadLine(kApplianceSettingsFolder, kNetworkSettingsPath, "network.conf");
    const std::string playerLine =
        readInsteadLine(kApplianceSettingsFolder, kPlayerSettingsPath, "tone.conf");
    EXPECT_EQ(std::count(log.begin(), log.end(), networkLine), c.networkHere ? 0 : 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), playerLine), c.playerHere ? 0 : 1);
    EXPECT_EQ(box.read("stub/squeezelite.args"),
              c.playerHere ? kDefaultPlayerArgs : playerArgs({.priority = "60"}));
    EXPECT_EQ(box.exists("config/network.conf"), c.networkHere);
    EXPECT_EQ(box.exists("config/tone.conf"), c.playerHere);
    EXPECT_EQ(box.read("earlier/tone.conf"), earlierPlayer);
  }
}
