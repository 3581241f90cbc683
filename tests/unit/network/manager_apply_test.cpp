// SPDX-License-Identifier: MIT
#include "network/manager_apply.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "network/manager_commands.h"
#include "network/manager_texts.h"
#include "network/road_table.h"
#include "road_machine.h"

namespace {

class ManagerApplyTest : public RoadMachineTest {
 protected:
  DebugLog log() const { return {(dir_ / "debug.log").string(), true}; }
  std::vector<std::string> logLines() const {
    std::vector<std::string> lines;
    std::istringstream in(text("/debug.log"));
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    return lines;
  }
};

}  // namespace

// A DHCP start on a machine whose owner switched from NetworkManager and
// systemd-networkd to dhcpcd: the parts left with the others are taken back
// from their files in the table's order, asking those managers nothing, and
// dhcpcd's own block through dhcpcd.
TEST_F(ManagerApplyTest, ADhcpStartTakesBackWhatEachRoadLeft) {
  put("/sys/class/net/eth0/device/uevent", "");
  running(100, "dhcpcd");
  put(kNmProfileFile, "[connection]\nid=tonewell-eth0\n", 0600);
  put(std::string(kNetworkdFolder) + "/" + kOwnNetworkFileName, "[Match]\nName=eth0\n");
  put(kDhcpcdConf, withOwnBlock("hostname\n", dhcpcdBlockText(exampleNetwork()).value()));

  testing::internal::CaptureStdout();
  giveEth0BackToDhcp(log(), stage());
  const std::string out = testing::internal::GetCapturedStdout();

  const std::vector<std::string> said = {
      "Tonewell's static address for NetworkManager in " + std::string(kNmProfileFile) +
          " was removed: eth0 is not managed by it now",
      "Tonewell's static address for systemd-networkd in /etc/systemd/network/" +
          std::string(kOwnNetworkFileName) + " was removed: eth0 is not managed by it now",
      "eth0 is managed by dhcpcd; Tonewell's static address was removed and eth0 given back to "
      "DHCP"};
  std::string lines;
  for (const std::string& line : said)
    lines += line + "\n";
  EXPECT_EQ(out, lines);
  std::vector<std::string> logged = {kDhcpStartLine};
  for (const std::string& line : said)
    logged.push_back(kDhcpFindingLine + line);
  EXPECT_EQ(logLines(), logged);
  EXPECT_EQ(steps_, std::vector<std::string>{dhcpcdRebindCommand()});
  EXPECT_FALSE(exists(kNmProfileFile));
  EXPECT_EQ(text(kDhcpcdConf), "hostname\n");
}

// Where nothing of Tonewell's is anywhere, a DHCP start says and writes
// nothing.
TEST_F(ManagerApplyTest, ADhcpStartWithNothingOfTonewellsSaysNothing) {
  put("/sys/class/net/eth0/device/uevent", "");
  running(100, "dhcpcd");
  put(kDhcpcdConf, "hostname\n");
  testing::internal::CaptureStdout();
  giveEth0BackToDhcp(log(), stage());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(exists("/debug.log"));
  EXPECT_TRUE(steps_.empty());
}

// A static start names the road's second line after the finding, on the
// console and in the debug log.
TEST_F(ManagerApplyTest, TheRoadsOwnLineFollowsTheFinding) {
  put("/sys/class/net/eth0/device/uevent", "");
  running(100, "dhclient");
  put(kInterfacesFile, "source /etc/network/interfaces.d/*\n\nauto eth0\niface eth0 inet dhcp\n");
  put("/etc/network/interfaces.d/README", "");
  put(kResolvConf, "");
  const Eth0Finding finding = findEth0Manager(readEth0Facts(Machine{dir_.string()}));
  testing::internal::CaptureStdout();
  handToManager(finding, exampleNetwork(), log(), stage());
  const std::string found =
      "eth0 is managed by ifupdown with dhclient; the static address was handed to it";
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            found + "\n" +
                "eth0's static stanza is in /etc/network/interfaces.d/tonewell-eth0; "
                "the dhcp stanza in /etc/network/interfaces is set aside until a start "
                "with DHCP\n");
  const std::vector<std::string> logged = logLines();
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[0], "#setStaticIP --> " + found);
  EXPECT_EQ(logged[1].rfind("#setStaticIP --> eth0's static stanza is in ", 0), 0u);
}
