// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "network/manager_commands.h"
#include "network/manager_texts.h"
#include "network/road.h"
#include "road_machine.h"

namespace {

// The owner's part of the file, which has to come through both handing over and giving back
// unchanged.
const char kOwners[] = "hostname\nclientid\npersistent\noption rapid_commit\n";

class DhcpcdRoadTest : public RoadMachineTest {};

}  // namespace

TEST_F(DhcpcdRoadTest, PutsTonewellsBlockAtTheEndOfDhcpcdConf) {
  const NetworkConfig network = exampleNetwork();
  NetworkConfig earlier = network;
  // Another address makes the older block differ from the wanted one, so the cases show a block
  // being replaced and not merely found.
  earlier.ip = "192.168.1.30";
  const std::string block = dhcpcdBlockText(network).value();
  const std::string owners = kOwners;
  const struct {
    const char* name;
    std::string before;
    // Whether eth0 already has the wanted address. The rebind is left out only when this is true
    // and the file already holds the right block; either one alone still leads to a rebind and to
    // changed being true.
    bool holds;
    std::vector<std::string> steps;
    bool changed;
  } cases[] = {
      {"the owner's text alone", owners, false, {dhcpcdRebindCommand()}, true},
      {"an older block",
       withOwnBlock(owners, dhcpcdBlockText(earlier).value()),
       true,
       {dhcpcdRebindCommand()},
       true},
      {"half an older block",
       owners + kOwnBlockBegin + "\ninterface eth0\n",
       true,
       {dhcpcdRebindCommand()},
       true},
      {"the block held by eth0", withOwnBlock(owners, block), true, {}, false},
      {"the block, eth0 without it",
       withOwnBlock(owners, block),
       false,
       {dhcpcdRebindCommand()},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    // The mode 0640 is set on purpose, so that the check at the end shows the rewritten file
    // keeping its permissions.
    put(kDhcpcdConf, c.before, 0640);
    if (c.holds)
      holding(network, "24");
    const Applied applied = kDhcpcdRoad.handOver(stage(), network);
    EXPECT_EQ(steps_, c.steps);
    EXPECT_EQ(applied.changed, c.changed);
    EXPECT_TRUE(applied.outcome.done);
    // Every starting text ends the same way: the owner's lines followed by one current block. That
    // includes the half block, which has a begin line but no end.
    EXPECT_EQ(text(kDhcpcdConf), withOwnBlock(owners, block));
    EXPECT_EQ(modeOf(kDhcpcdConf), 0640u);
  }
}

TEST_F(DhcpcdRoadTest, TakesTonewellsBlockBack) {
  const std::string owners = kOwners;
  const std::string block = dhcpcdBlockText(exampleNetwork()).value();
  const struct {
    const char* name;
    std::string before;
    // giveBack returns no value when the file holds no block, and then runs no command.
    bool taken;
    std::vector<std::string> steps;
  } cases[] = {
      {"no block of Tonewell's", owners, false, {}},
      {"Tonewell's block", withOwnBlock(owners, block), true, {dhcpcdRebindCommand()}},
      {"a block without its begin line",
       owners + block.substr(block.find('\n') + 1),
       true,
       {dhcpcdRebindCommand()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    put(kDhcpcdConf, c.before);
    const std::optional<Applied> applied =
        kDhcpcdRoad.giveBack(stage(), Eth0Finding{Eth0Manager::dhcpcd, ""});
    EXPECT_EQ(steps_, c.steps);
    EXPECT_EQ(applied.has_value(), c.taken);
    EXPECT_EQ(text(kDhcpcdConf), owners);
    // Once the block is gone, leftover() must find nothing more to take back.
    EXPECT_EQ(kDhcpcdRoad.leftover(stage()), std::nullopt);
  }
  reset();
  put(kDhcpcdConf, withOwnBlock(owners, block));
  EXPECT_EQ(kDhcpcdRoad.leftover(stage()), std::optional<std::string>(kDhcpcdConf));
  // Taking back a leftover restores the owner's text as giveBack does, but runs no rebind command,
  // so steps_ stays empty.
  EXPECT_TRUE(kDhcpcdRoad.takeBackLeftover(stage()).done);
  EXPECT_EQ(text(kDhcpcdConf), owners);
  EXPECT_TRUE(steps_.empty());
}
