// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "network/manager_commands.h"
#include "network/manager_texts.h"
#include "network/road.h"
#include "road_machine.h"
#include "util/shell.h"

namespace {

// Runs the NetworkManager road against a make-believe machine and checks the exact commands it
// issues and the result it reports. A case first puts into answers_ what the profile query prints,
// then calls the road with stage(), whose runner looks each command up in answers_ and records it.
// Commands run with ErrorsTo::output land in steps_ and others in queries_, so a comparison with
// steps_ leaves out the questions the road asks. Record and answers outlive a case, so the table
// loops call reset() before they set up the next one.
class NmRoadTest : public RoadMachineTest {};

}  // namespace

TEST_F(NmRoadTest, HandsTheAddressToTonewellsProfile) {
  const NetworkConfig network = exampleNetwork();
  NetworkConfig earlier = network;
  // Differs from the wanted settings in the address alone, so the road finds a profile to modify
  // instead of one to add.
  earlier.ip = "192.168.1.30";
  const struct {
    const char* name;
    std::string profile;  // what the profile query prints: empty for none
    bool holds;
    // Empty when no command fails; otherwise the last entry of steps, since the road stops at its
    // first failure.
    std::string failingCommand;
    std::vector<std::string> steps;
    // True as soon as a step was tried, even one that failed: a refused add still counts as a
    // change.
    bool changed;
  } cases[] = {
      {"no profile yet", "", false, "", {nmAddCommand(network), nmUpCommand()}, true},
      {"a profile of another address",
       nmProfileReport(earlier),
       true,
       "",
       {nmModifyCommand(network), nmUpCommand()},
       true},
      {"the profile held by eth0", nmProfileReport(network), true, "", {}, false},
      {"the profile, eth0 without it", nmProfileReport(network), false, "", {nmUpCommand()}, true},
      {"the profile's activation fails",
       "",
       false,
       nmUpCommand(),
       {nmAddCommand(network), nmUpCommand()},
       true},
      {"the profile cannot be added",
       "",
       false,
       nmAddCommand(network),
       {nmAddCommand(network)},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    answers_[nmProfileQuery()] = {{}, c.profile};
    // Without this the address query prints nothing, so eth0 counts as lacking the address and the
    // up command runs although the profile itself is right.
    if (c.holds)
      holding(network, "24");
    if (!c.failingCommand.empty())
      failing(c.failingCommand, "Error: no device\n");
    const Applied applied = kNmRoad.handOver(stage(), network);
    EXPECT_EQ(steps_, c.steps);
    EXPECT_EQ(applied.changed, c.changed);
    ASSERT_EQ(!applied.outcome.done, !c.failingCommand.empty());
    if (!applied.outcome.done) {
      // The newline that ends the command's output is dropped, and the rest follows the exit
      // status after a semicolon.
      EXPECT_EQ(stepText(applied.outcome), c.failingCommand + ": exit status 1; Error: no device");
    }
  }
}

TEST_F(NmRoadTest, TakesTonewellsProfileBack) {
  const struct {
    const char* name;
    std::string profile;
    std::string failingCommand;
    bool taken;  // the road had something to take back
    std::vector<std::string> steps;
    // Follows the delete alone: true when the fallback fails after it, false when the delete
    // itself fails.
    bool removed;
  } cases[] = {
      {"no profile of Tonewell's", "", "", false, {}, false},
      {"Tonewell's profile", "eth0\n", "", true, {nmDeleteCommand(), nmFallbackCommand()}, true},
      {"the profile cannot be deleted",
       "eth0\n",
       nmDeleteCommand(),
       true,
       {nmDeleteCommand()},
       false},
      {"deleted, the DHCP profile refused",
       "eth0\n",
       nmFallbackCommand(),
       true,
       {nmDeleteCommand(), nmFallbackCommand()},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    answers_[nmProfileQuery()] = {{}, c.profile};
    if (!c.failingCommand.empty())
      failing(c.failingCommand);
    const std::optional<Applied> applied =
        kNmRoad.giveBack(stage(), Eth0Finding{Eth0Manager::networkManager, ""});
    EXPECT_EQ(steps_, c.steps);
    // An empty optional means there was nothing to take back. A failed delete is different: it
    // returns a value whose outcome is not done.
    ASSERT_EQ(applied.has_value(), c.taken);
    if (applied) {
      EXPECT_EQ(applied->removed, c.removed);
      EXPECT_EQ(!applied->outcome.done, !c.failingCommand.empty());
    }
  }
}

TEST_F(NmRoadTest, ALeftProfileIsFoundAndRemovedWithoutNmcli) {
  EXPECT_FALSE(kNmRoad.leftover(stage()));
  // The file is all there is of the profile: the query has no answer in answers_, so the leftover
  // must be found from the disk.
  put(kNmProfileFile, "[connection]\nid=tonewell-eth0\n", 0600);
  EXPECT_EQ(kNmRoad.leftover(stage()), std::optional<std::string>(kNmProfileFile));
  EXPECT_TRUE(kNmRoad.takeBackLeftover(stage()).done);
  EXPECT_FALSE(exists(kNmProfileFile));
  EXPECT_TRUE(steps_.empty());
}

// nmcli that does not answer its profile query in time says nothing of the
// profile: the road fails (said, and tried again at the next start) and
// neither adds a second profile of the same name nor takes eth0 back,
// whereas a query that ends saying there is no such profile is "none".
TEST_F(NmRoadTest, AProfileQueryWithoutAnswerFailsTheRoad) {
  const NetworkConfig network = exampleNetwork();
  // The failing answers below all have done false; the reason text is what sets a timeout apart
  // from nmcli's own exit status 10.
  const std::string timedOut = timedOutReason(kManagerCommandSeconds);
  const struct {
    const char* name;
    ShellRun answer;
    bool spent;  // the stage's time is spent before the query
    std::vector<std::string> handOverSteps;
    std::string failure;  // empty: the road does not fail
  } cases[] = {
      {"no such profile",
       {{false, "exit status 10"}, ""},
       false,
       {nmAddCommand(network), nmUpCommand()},
       ""},
      {"ended at its limit",
       {{false, timedOut}, ""},
       false,
       {},
       nmProfileQuery() + ": " + timedOut},
      {"ended at its limit, printing part of a profile",
       {{false, timedOut}, "eth0\n"},
       false,
       {},
       nmProfileQuery() + ": " + timedOut},
      {"not run, the stage's time spent", {}, true, {}, nmProfileQuery() + ": " + kStageTimeUpText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    answers_[nmProfileQuery()] = c.answer;
    Stage machine = stage();
    // An end of now leaves the query no time. The runner's own answer here would be a success that
    // prints nothing, which reads as no profile, so the expected failure has to come from the
    // clock.
    if (c.spent)
      machine.end = std::chrono::steady_clock::now();
    const Applied handed = kNmRoad.handOver(machine, network);
    EXPECT_EQ(steps_, c.handOverSteps);
    ASSERT_EQ(!handed.outcome.done, !c.failure.empty());
    if (!handed.outcome.done) {
      EXPECT_EQ(stepText(handed.outcome), c.failure);
      EXPECT_TRUE(handed.outcome.said);
    }
    // Clears the steps but keeps answers_ and the stage's end, so giveBack meets the same query
    // result as handOver did.
    steps_.clear();
    const std::optional<Applied> given =
        kNmRoad.giveBack(machine, Eth0Finding{Eth0Manager::networkManager, ""});
    // Empty in all cases: without a profile there is nothing to delete, and without an answer the
    // road must not act.
    EXPECT_EQ(steps_, std::vector<std::string>{});
    ASSERT_EQ(given.has_value(), !c.failure.empty());
    if (given) {
      ASSERT_FALSE(given->outcome.done);
      EXPECT_EQ(stepText(given->outcome), c.failure);
      EXPECT_FALSE(given->removed);
    }
  }
}
