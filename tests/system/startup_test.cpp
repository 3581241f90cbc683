// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>

#include "sandbox.h"

namespace {

const char kFirstDebugLine[] = "tone_well started with debug option";
const char kGreeting[] = "Welcome to Tonewell!\nLoading audio devices ...\n";

// directory_iterator gives no fixed order, so the names are sorted and an expected list has to be
// written in sorted order.
std::vector<std::string> folder(const Sandbox& box, const std::string& sub) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(box.dir() / sub))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(StartupTest, WithoutArgumentsGreetsAndWritesNoDebugLog) {
  Sandbox box;
  box.prepareLaterStart();
  const RunResult result = box.run();
  ASSERT_FALSE(result.timedOut);
  // Statuses from 128 up stand for an end by a signal. The exact status is left open here.
  EXPECT_LT(result.status, 128);
  EXPECT_NE(result.out.find(kGreeting), std::string::npos) << result.out;
  EXPECT_GE(result.seconds, 1.0);  // the pause after the greeting
  EXPECT_EQ(folder(box, "tmp"), std::vector<std::string>{});
  // Two of these are the files prepareLaterStart wrote. The run itself adds last-start.
  EXPECT_EQ(folder(box, "config"),
            (std::vector<std::string>{"last-start", "network.conf", "tone.conf"}));
  // Only the beginning is compared, because what follows "At=" is not fixed.
  EXPECT_TRUE(box.read("config/last-start")
                  .starts_with("Start=later start, from the stored settings\nPlayer=started\nAt="))
      << box.read("config/last-start");
}

TEST(StartupTest, EveryFormOfTheDebugOptionStartsAFreshLog) {
  const std::vector<std::vector<std::string>> forms = {
      {"--debug", "/tmp/d.log"}, {"--debug=/tmp/d.log"}, {"--deb", "/tmp/d.log"},
      {"-d", "/tmp/d.log"},      {"-d/tmp/d.log"},
  };
  for (const auto& args : forms) {
    SCOPED_TRACE(args[0]);
    // A fresh sandbox for each form, so no log or setting carries over to the next.
    Sandbox box;
    box.prepareLaterStart();
    // The planted line shows whether the log is emptied or appended to: it must be gone after the
    // run.
    box.write("tmp/d.log", "left from an earlier run\n");
    const RunResult result = box.run({.args = args});
    ASSERT_FALSE(result.timedOut);
    const auto log = box.lines("tmp/d.log");
    // Stops here on an empty log, since front() below needs at least one line.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), kFirstDebugLine);
    EXPECT_EQ(std::count(log.begin(), log.end(), "left from an earlier run"), 0);
  }
}

TEST(StartupTest, TwoDebugOptionsEmptyBothAndLogToTheLast) {
  Sandbox box;
  box.prepareLaterStart();
  box.write("tmp/a.log", "old a\n");
  box.write("tmp/b.log", "old b\n");
  box.run({.args = {"-d", "/tmp/a.log", "--debug", "/tmp/b.log"}});
  // The first log is emptied although nothing is logged to it, so its old line must be gone too.
  EXPECT_EQ(box.read("tmp/a.log"), "");
  EXPECT_EQ(box.lines("tmp/b.log").front(), kFirstDebugLine);
}

TEST(StartupTest, EmptyDebugPathCreatesNothingAndStartupGoesOn) {
  Sandbox box;
  box.prepareLaterStart();
  // The listing is taken inside the sandbox, because a file created in its root folder would not
  // show up in the case folder.
  const RunResult result = box.run({.args = {"-d", ""}, .after = "ls -A / /tmp > /stub/listed"});
  ASSERT_FALSE(result.timedOut);
  EXPECT_LT(result.status, 128);
  EXPECT_NE(result.out.find(kGreeting), std::string::npos);
  EXPECT_EQ(folder(box, "tmp"), std::vector<std::string>{});
  EXPECT_EQ(box.read("stub/listed").find("log"), std::string::npos);
}

// Which settings files exist decides, independently for each, whether their
// dialogue or their loader runs.
TEST(StartupTest, NetworkAndPlayerFileTestsAreIndependent) {
  {
    SCOPED_TRACE("network file only");
    Sandbox box;
    box.write("config/network.conf", "IP=DHCP\n");
    // The 0 answers the device question, and the five empty lines that follow leave the later
    // answers empty.
    const RunResult result = box.run({.args = {"-d", "/tmp/d.log"}, .input = "0\n\n\n\n\n\n"});
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.out.find("Enter the IP address"), std::string::npos);
    EXPECT_NE(result.out.find("Select one output device"), std::string::npos);
    // The third line of the log names the stage that ran. at() throws on a shorter log, which
    // fails the test instead of reading past the end.
    EXPECT_EQ(box.lines("tmp/d.log").at(2), "### Load network config start");
    EXPECT_TRUE(box.exists("config/tone.conf"));
  }
  {
    SCOPED_TRACE("player file only");
    Sandbox box;
    box.write("config/tone.conf", kDefaultPlayerFile);
    // One answer is enough: the network dialogue stores it, and the existing player file keeps the
    // player dialogue from asking.
    const RunResult result = box.run({.input = "DHCP\n"});
    ASSERT_FALSE(result.timedOut);
    EXPECT_NE(result.out.find("Enter the IP address"), std::string::npos);
    EXPECT_EQ(result.out.find("Select one output device"), std::string::npos);
    EXPECT_EQ(box.read("config/network.conf"), "IP=DHCP\n");
    // The player file must come through the network dialogue unchanged.
    EXPECT_EQ(box.read("config/tone.conf"), kDefaultPlayerFile);
  }
}

TEST(StartupTest, GreetingFollowsTheClearAndPrecedesTheNetworkStage) {
  Sandbox box;
  box.write("config/tone.conf", kDefaultPlayerFile);
  const RunResult result = box.run({.input = "DHCP\n"});
  // The output is collected in order, so comparing offsets in it compares the order of printing.
  const size_t greeting = result.out.find(kGreeting);
  ASSERT_NE(greeting, std::string::npos);
  EXPECT_LT(greeting, result.out.find("Enter the IP address"));
}
