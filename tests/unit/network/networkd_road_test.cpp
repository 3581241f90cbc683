// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "network/manager_commands.h"
#include "network/manager_texts.h"
#include "network/road.h"
#include "road_machine.h"

namespace {

// Runs the systemd-networkd road on a machine laid out in a test directory, where commands are
// recorded in steps_ and can be made to fail. Handing over writes Tonewell's .network file and
// then has networkd reload and reconfigure eth0; giving back removes the file and runs the same
// two commands. The tests compare the file, the recorded commands and the outcome together, since
// a start that finds everything in place must run nothing. Files of the owner's are left alone
// throughout.
const std::string kOwnFile = std::string(kNetworkdFolder) + "/" + kOwnNetworkFileName;
const char kOwnersFile[] = "[Match]\nName=eth0\n\n[Network]\nDHCP=ipv4\n";

class NetworkdRoadTest : public RoadMachineTest {};

}  // namespace

TEST_F(NetworkdRoadTest, WritesTonewellsFileAndHasNetworkdApplyIt) {
  const NetworkConfig network = exampleNetwork();
  const std::string own = networkdFileText(network).value();
  // The reload comes first, because networkd has to read the new file before it can apply it to
  // eth0.
  const std::vector<std::string> apply = {networkdReloadCommand(), networkdReconfigureCommand()};
  // Commands are left out only if the file is right and eth0 holds the address; if one of the two
  // is missing, both commands run. networkd uses the first file by name that matches an interface,
  // so the owner's 00-eth0.network would win. In that row nothing is written or run, and the
  // failure names the file in the way.
  const struct {
    const char* name;
    std::string ownBefore;                      // Tonewell's file before; empty for none
    std::map<std::string, std::string> owners;  // the owner's .network files
    bool holds;
    std::vector<std::string> steps;
    std::string failure;  // the failed step, empty for none
    bool written;         // Tonewell's file holds the address afterwards
  } cases[] = {
      {"no file of Tonewell's yet", "", {}, false, apply, "", true},
      {"an older address in it", "[Match]\nName=eth0\n", {}, true, apply, "", true},
      {"the file held by eth0", own, {}, true, {}, "", true},
      {"the file, eth0 without it", own, {}, false, apply, "", true},
      {"the owner's file named after Tonewell's",
       "",
       {{"/etc/systemd/network/10-eth0.network", kOwnersFile}},
       false,
       apply,
       "",
       true},
      {"the owner's 00-eth0.network before it",
       "",
       {{"/etc/systemd/network/00-eth0.network", kOwnersFile}},
       false,
       {},
       "write " + kOwnFile +
           ": /etc/systemd/network/00-eth0.network matches eth0 and comes before it: "
           "systemd-networkd applies that file, not Tonewell's",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    // The folder is emptied between rows, or an owner's file of one row would decide the next. The
    // README then makes the folder exist without a .network file in it.
    std::filesystem::remove_all(path(kNetworkdFolder));
    put(kNetworkdFolder + std::string("/README"), "");
    if (!c.ownBefore.empty())
      put(kOwnFile, c.ownBefore);
    for (const auto& [file, text] : c.owners)
      put(file, text);
    if (c.holds)
      holding(network, "24");
    const Applied applied = kNetworkdRoad.handOver(stage(), network);
    EXPECT_EQ(steps_, c.steps);
    EXPECT_EQ(!applied.outcome.done ? stepText(applied.outcome) : "", c.failure);
    EXPECT_EQ(text(kOwnFile) == own, c.written);
    if (c.written) {
      // networkd runs as a user of its own, not as root, so the file has to be readable by others.
      EXPECT_EQ(modeOf(kOwnFile), 0644u);
    }
  }
}

TEST_F(NetworkdRoadTest, TheOwnersMaskIsLeftAsItIs) {
  put(kNetworkdFolder + std::string("/README"), "");
  // For systemd a link to /dev/null under a unit's or file's name masks it: the owner has said
  // that no such file is to apply. Writing Tonewell's file in its place would undo that.
  std::filesystem::create_symlink("/dev/null", path(kOwnFile));
  const Applied applied = kNetworkdRoad.handOver(stage(), exampleNetwork());
  ASSERT_FALSE(applied.outcome.done);
  EXPECT_TRUE(applied.outcome.said);
  EXPECT_TRUE(std::filesystem::is_symlink(path(kOwnFile)));
  EXPECT_TRUE(steps_.empty());
  // Nor is it Tonewell's to take back.
  EXPECT_FALSE(kNetworkdRoad.giveBack(stage(), Eth0Finding{Eth0Manager::networkd, ""}));
  EXPECT_FALSE(kNetworkdRoad.leftover(stage()));
  EXPECT_TRUE(std::filesystem::is_symlink(path(kOwnFile)));
}

TEST_F(NetworkdRoadTest, TakesTonewellsFileBack) {
  // giveBack returns nothing if there was no file to take back, and an outcome otherwise. When the
  // reload fails the reconfigure is not tried, and the file is gone all the same: removed stays
  // true while the outcome is not done.
  const struct {
    const char* name;
    bool own;
    std::string failingCommand;
    bool taken;
    std::vector<std::string> steps;
  } cases[] = {
      {"no file of Tonewell's", false, "", false, {}},
      {"Tonewell's file", true, "", true, {networkdReloadCommand(), networkdReconfigureCommand()}},
      {"the reload fails", true, networkdReloadCommand(), true, {networkdReloadCommand()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    put(kNetworkdFolder + std::string("/README"), "");
    if (c.own)
      put(kOwnFile, networkdFileText(exampleNetwork()).value());
    if (!c.failingCommand.empty())
      failing(c.failingCommand);
    const std::optional<Applied> applied =
        kNetworkdRoad.giveBack(stage(), Eth0Finding{Eth0Manager::networkd, ""});
    EXPECT_EQ(steps_, c.steps);
    ASSERT_EQ(applied.has_value(), c.taken);
    EXPECT_FALSE(exists(kOwnFile));
    if (applied) {
      EXPECT_TRUE(applied->removed);
      EXPECT_EQ(!applied->outcome.done, !c.failingCommand.empty());
    }
  }
  // The file doesn't have to hold the current address to count as left over. The path comes back
  // as the machine sees it, without the test directory before it.
  put(kOwnFile, "[Match]\nName=eth0\n");
  EXPECT_EQ(kNetworkdRoad.leftover(stage()), std::optional<std::string>(kOwnFile));
  EXPECT_TRUE(kNetworkdRoad.takeBackLeftover(stage()).done);
  EXPECT_FALSE(exists(kOwnFile));
}
