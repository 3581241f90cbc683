// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>

#include "player_cpu.h"
#include "sandbox.h"

namespace {

// The tests join this to the announcement of the player, so nothing else, such as a question asked
// again, may come between the two.
const char kLastPrompt[] =
    "Write if you want additional squeezelite options (pay attention to the syntax!) "
    "[leave empty and press enter to skip]:\n";

// Makes a first start by leaving config/tone.conf unwritten. The input holds one line per
// question, in the order device, server, ALSA parameters, buffer, priority, further options; an
// empty line accepts the default. The player CPU is absent, so a start that plays still ends with
// status 1.
RunResult firstStart(Sandbox& box, const std::string& input) {
  box.write("config/network.conf", "IP=DHCP\n");
  box.setListing(readFixture("player-listing-dummy-card.txt"));
  RunOptions options{.input = input, .timeoutSeconds = 15};
  withoutPlayerCpu(options);
  return box.run(options);
}

}  // namespace

TEST(PlayerFirstStartTest, AnswersOnTheConsoleAreStoredAndStartThePlayer) {
  Sandbox box;
  const RunResult result = firstStart(box, "2\n192.168.1.20:3483\n\n\n60\n-C 5\n");
  ASSERT_FALSE(result.timedOut);
  EXPECT_NE(result.out.find("Select one output device: [type 0 if you want to add it manually "
                            "later]\n1 -  hw:CARD=Dummy,DEV=0 "),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("\n2 -  plughw:CARD=Dummy,DEV=0 "), std::string::npos);
  EXPECT_EQ(result.out.find("null"), std::string::npos);
  EXPECT_NE(result.out.find(std::string(kLastPrompt) + "Squeezelite started!\n"),
            std::string::npos);

  // The ALSA parameters and the buffer were answered with empty lines, so those fields keep the
  // defaults of PlayerSettings.
  const PlayerSettings answered = {.output = "plughw:CARD=Dummy,DEV=0",
                                   .server = "192.168.1.20:3483",
                                   .priority = "60",
                                   .additionalOptions = "-C 5"};
  EXPECT_EQ(box.read("config/tone.conf"), playerFile(answered));
  EXPECT_EQ(box.read("stub/squeezelite.args"), playerArgs(answered));
  EXPECT_TRUE(std::filesystem::is_empty(box.dir() / "tmp"));
}

// A headless first start still plays, with no device and the defaults, but
// stores nothing: the next start asks again.
TEST(PlayerFirstStartTest, ClosedConsolePlaysWithTheDefaultsAndTheNextStartAsksAgain) {
  // One sandbox serves both starts, so anything the first had stored would still be there for the
  // second.
  Sandbox box;
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE(start);
    const RunResult result = firstStart(box, "");
    ASSERT_FALSE(result.timedOut);
    // Well under the 15 seconds allowed for the run, so the closed console must be noticed rather
    // than waited on.
    EXPECT_LT(result.seconds, 10);
    EXPECT_EQ(result.status, 1);  // the player CPU is absent
    EXPECT_EQ(result.out.find("You have entered wrong input"), std::string::npos);
    EXPECT_NE(result.out.find(std::string(kLastPrompt) + "Squeezelite started!\n"),
              std::string::npos);
    EXPECT_FALSE(box.exists("config/tone.conf"));
    EXPECT_EQ(box.read("stub/squeezelite.args"), kDefaultPlayerArgs);
  }
}

TEST(PlayerFirstStartTest, APriorityThePlayerWouldRefuseIsAskedAgainAndTheCorrectionStored) {
  Sandbox box;
  // Device 1, empty lines for server, ALSA parameters and buffer, then high, which is refused, 50
  // in answer to the repeated question, and an empty line for the options.
  const RunResult result = firstStart(box, "1\n\n\n\nhigh\n50\n\n");
  ASSERT_FALSE(result.timedOut);
  EXPECT_NE(result.out.find("Please type a whole number from 1 to 99, or leave it empty for 45.\n"
                            "Write squeezelite process priority (1-99)"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(box.read("config/tone.conf"),
            playerFile({.output = "hw:CARD=Dummy,DEV=0", .priority = "50"}));
}

// Each answer that reaches the player's command line: the refused form is
// answered with its reason line and the question again, and the player runs
// with the corrected answer, which is also what is stored.
TEST(PlayerFirstStartTest, AnAnswerThePlayerWouldRefuseIsAskedAgainAndTheCorrectionPlays) {
  const struct {
    // Each row gives the refused answer and its correction as neighbouring lines, with empty lines
    // for the other questions. In the third row two empty lines skip server and ALSA parameters,
    // 4096 3072 is refused as it lacks the colon, and 2048:1024 is stored.
    const char* input;  // after the device choice
    const char* reason;
    PlayerSettings answered;
  } cases[] = {
      {"1.2.3.4;touch /tmp/pwned #\n192.168.1.20:3483\n\n\n\n\n",
       "Please type an address or host name, optionally with :port",
       {.output = "hw:CARD=Dummy,DEV=0", .server = "192.168.1.20:3483"}},
      {"\n80:4:8:1\n80:4:16:1\n\n\n\n",
       "Please type up to four parts such as 40:4::0",
       {.output = "hw:CARD=Dummy,DEV=0", .alsaParams = "80:4:16:1"}},
      {"\n\n4096 3072\n2048:1024\n\n\n",
       "Please type two sizes in kB such as 4096:3072",
       {.output = "hw:CARD=Dummy,DEV=0", .buffer = "2048:1024"}},
      {"\n\n\n\n-C 5\t-r 48000\n-C 5 -r 48000\n",
       "Please type at most 1000 characters without control characters",
       {.output = "hw:CARD=Dummy,DEV=0", .additionalOptions = "-C 5 -r 48000"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    Sandbox box;
    const RunResult result = firstStart(box, std::string("1\n") + c.input);
    ASSERT_FALSE(result.timedOut);
    EXPECT_NE(result.out.find(c.reason), std::string::npos) << result.out;
    EXPECT_EQ(box.read("config/tone.conf"), playerFile(c.answered));
    EXPECT_EQ(box.read("stub/squeezelite.args"), playerArgs(c.answered));
    // The refused address of the first row ends in a shell command; this file would show that the
    // command had been run.
    EXPECT_FALSE(box.exists("tmp/pwned"));
  }
}
