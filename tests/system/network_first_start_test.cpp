// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>

#include "sandbox.h"

namespace {

const char kPrompts[] =
    "Enter the IP address: (type DHCP if you want it automatically assigned, recommended)\n"
    "Enter the Netmask address:\n"
    "Enter the Broadcast address:\n"
    "Please type an address such as 192.168.1.255.\n"
    "Enter the Broadcast address:\n"
    "Enter the default route:\n";

}  // namespace

// Two answers on one line answer two questions; an empty line answers none
// and says what is wanted.
TEST(NetworkFirstStartTest, AnswersAreStoredAndApplied) {
  Sandbox box;
  box.write("config/tone.conf", kDefaultPlayerFile);
  const RunResult result =
      box.run({.input = "192.168.1.20 255.255.255.0\n\n   192.168.1.255\n192.168.1.1\n"});
  ASSERT_FALSE(result.timedOut);
  EXPECT_NE(result.out.find(kPrompts), std::string::npos) << result.out;
  EXPECT_EQ(box.read("config/network.conf"),
            "IP=192.168.1.20\nNetmask=255.255.255.0\nBroadcast=192.168.1.255\n"
            "DefaultRoute=192.168.1.1\n");
  EXPECT_EQ(box.read("stub/ifconfig.args"),
            "eth0 192.168.1.20 netmask 255.255.255.0 broadcast 192.168.1.255 up\n");
  EXPECT_EQ(box.read("resolv.conf"), "nameserver 192.168.1.1\n");
}

TEST(NetworkFirstStartTest, AWrongAddressIsAskedAgainAndTheCorrectionStoredAndApplied) {
  Sandbox box;
  box.write("config/tone.conf", kDefaultPlayerFile);
  // The comma in 10.0.2,2 makes the first answer invalid and x fails as a netmask; each is
  // followed by its correction, so six lines fill four settings.
  const RunResult result =
      box.run({.input = "10.0.2,2\n10.0.2.20\nx\n255.255.255.0\n10.0.2.255\n10.0.2.2\n"});
  ASSERT_FALSE(result.timedOut);
  EXPECT_NE(result.out.find("Please type DHCP or an address such as 192.168.1.20.\n"
                            "Enter the IP address:"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("Please type a netmask such as 255.255.255.0.\n"
                            "Enter the Netmask address:"),
            std::string::npos);
  EXPECT_EQ(box.read("config/network.conf"),
            "IP=10.0.2.20\nNetmask=255.255.255.0\nBroadcast=10.0.2.255\nDefaultRoute=10.0.2.2\n");
  EXPECT_EQ(box.read("stub/ifconfig.args"),
            "eth0 10.0.2.20 netmask 255.255.255.0 broadcast 10.0.2.255 up\n");
}

// Without a console the dialogue gives up at once; the start-up goes on, the
// static stage refuses the empty address and the next start asks again.
TEST(NetworkFirstStartTest, EndOfInputLeavesNoFileAndTheStartGoesOn) {
  Sandbox box;
  box.write("config/tone.conf", kDefaultPlayerFile);
  const RunResult result = box.run({.args = {"-d", "/tmp/d.log"}});
  ASSERT_FALSE(result.timedOut);
  EXPECT_LT(result.seconds, 15);
  // The second question never appears, so the dialogue ended at the first one instead of running
  // through all four without answers.
  EXPECT_EQ(result.out.find("Enter the Netmask address:"), std::string::npos);
  EXPECT_FALSE(box.exists("config/network.conf"));
  EXPECT_FALSE(box.exists("stub/ifconfig.args"));
  const std::vector<std::string> log = box.lines("tmp/d.log");
  const auto start = std::find(log.begin(), log.end(), "###setStaticIP start");
  ASSERT_NE(start, log.end());
  // The start line may be the last in the log; this has to hold before start[1] is read.
  ASSERT_NE(start + 1, log.end());
  EXPECT_EQ(start[1], "#setStaticIP --> Cannot set static ip");
}
