// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>

#include "appliance/config.h"
#include "player/player_command.h"
#include "player_cpu.h"
#include "sandbox.h"
#include "start/launch.h"

namespace {

const std::string kPinningError = kPinningErrorLine;
const std::string kPinningRefused = kPinningRefusedLine;
const std::string kPidLine = kPlayerPidLine;

// Records, after tonewell has ended, which players run and how the first one
// is scheduled.
const char kLookAtPlayers[] =
    "pgrep squeezelite > /stub/players; chrt -p $(pgrep -o squeezelite) > /stub/policy";

// The debug lines of the player road from the command line on, and what
// they must be: the command line, the lines of the player's birth, the rest.
std::vector<std::string> playerLines(const Sandbox& box) {
  return debugLinesFrom(box, kBuildCommandLine);
}
// The birth lines are asked for at run time because they depend on the host, for instance on
// whether the sandbox's root may raise the limits.
std::vector<std::string> expectedLines(const std::string& command,
                                       const std::vector<std::string>& rest) {
  std::vector<std::string> lines = {command};
  const std::vector<std::string> birth = playerBirthLines();
  lines.insert(lines.end(), birth.begin(), birth.end());
  lines.insert(lines.end(), rest.begin(), rest.end());
  return lines;
}

}  // namespace

TEST(PlayerLaunchTest, LaterStartRunsThePlayerWithItsSettingsAndEndsWhenPinningFails) {
  Sandbox box;
  box.prepareLaterStart();
  // The name holds a blank, so the comparison of arguments below also shows that it reaches the
  // player as one argument, though the logged command line has no quotes.
  const PlayerSettings settings = {.output = "hw:CARD=Dummy,DEV=0",
                                   .playerName = "Living Room",
                                   .server = "192.168.1.20:3483",
                                   .additionalOptions = "-C 5"};
  box.write("config/tone.conf", playerFile(settings));
  RunOptions options{.args = {"-d", "/tmp/d.log"}, .after = kLookAtPlayers};
  withoutPlayerCpu(options);
  const RunResult result = box.run(options);

  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(box.read("stub/squeezelite.args"), playerArgs(settings));
  const size_t announced = result.out.find("Squeezelite started!\n");
  // Has to be fatal: npos is the largest position, so the order check after it would mean nothing.
  ASSERT_NE(announced, std::string::npos) << result.out;
  EXPECT_LT(announced, result.out.find("[stand-in squeezelite ran]"));

  // The player keeps running, neither pinned nor scheduled.
  const std::vector<std::string> players = box.lines("stub/players");
  // Guards players[0] below, whose id is expected in the log.
  ASSERT_EQ(players.size(), 1u);
  // SCHED_OTHER is the kernel's default policy: after the failed pinning no round-robin was
  // applied.
  EXPECT_NE(box.read("stub/policy").find("SCHED_OTHER"), std::string::npos);
  // The lists must be equal, so any scheduler line after the refusal fails the test. "Invalid
  // argument" is the text of EINVAL, which both the kernel and the preload give for a CPU the
  // machine lacks.
  EXPECT_EQ(playerLines(box),
            expectedLines(
                "#buildCommand (Config &config)# squeezelite -z -D -n Living Room -M Tonewell "
                "-a 40:4::0 -b 4096:3072 -p 45 -o hw:CARD=Dummy,DEV=0 -s 192.168.1.20:3483 -C 5",
                {kPidLine + players[0], kPinningError, kPinningRefused + "Invalid argument"}));
  EXPECT_FALSE(box.exists("tmp/pid.out"));
}

TEST(PlayerLaunchTest, WithoutDebuggingFailedPinningStillEndsWithStatusOne) {
  Sandbox box;
  box.prepareLaterStart();
  RunOptions options{.after = kLookAtPlayers};
  withoutPlayerCpu(options);
  const RunResult result = box.run(options);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(box.lines("stub/players").size(), 1u);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out.find("Squeezelite is not running"), std::string::npos)
      << "the player runs; only pinning failed";
  // Without -d there must be no log, and no temporary file may be left behind either.
  EXPECT_TRUE(std::filesystem::is_empty(box.dir() / "tmp"));
}

TEST(PlayerLaunchTest, PlayerThatEndsAtOnceLeavesNoProcessIdAndStatusOne) {
  Sandbox box;
  box.prepareLaterStart();
  // The short timeout makes an endless search for the process id fail the test.
  const RunResult result = box.run({.args = {"-d", "/tmp/d.log"},
                                    .env = {{"STUB_PLAYER", "exit"}},
                                    .after = "pgrep squeezelite > /stub/players",
                                    .timeoutSeconds = 10});
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(box.read("stub/players"), "");
  EXPECT_NE(result.out.find(std::string("[stand-in squeezelite ran]\n"
                                        "Squeezelite is not running: check its settings in ") +
                            kPlayerSettingsPath + "\n"),
            std::string::npos)
      << result.out;
  // Neither a process id line nor a reason from the kernel is expected, as there was no process to
  // pin.
  EXPECT_EQ(playerLines(box), expectedLines("#buildCommand (Config &config)# squeezelite -z -D -n "
                                            "Tonewell -M Tonewell -a 40:4::0 -b 4096:3072 -p 45",
                                            {kPinningError}));
}
