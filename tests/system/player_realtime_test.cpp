// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "player/player_command.h"
#include "player_cpu.h"
#include "sandbox.h"
#include "start/launch.h"
#include "start/scheduler.h"

// On a machine with the player CPU: the player is pinned and then really gets
// the round-robin policy (the sandbox runs as root).

namespace {

const std::string kApplying = kSchedulerApplyingLine;
const std::string kError = kSchedulerErrorLine;
const std::string kRefused = kSchedulerRefusedLine + std::string("Invalid argument");
const std::string kRetry = kSchedulerRetryLine;
const std::string kPidLine = kPlayerPidLine;

const char kLookAtPlayer[] =
    "p=$(pgrep -o squeezelite); echo $p > /stub/player; chrt -p $p > /stub/policy";

// chrt's report on a process.
std::string policyReport(const std::string& pid, const std::string& policy, int priority) {
  return "pid " + pid + "'s current scheduling policy: " + policy + "\npid " + pid +
         "'s current scheduling priority: " + std::to_string(priority) + "\n";
}

// The debug lines after the command line.
std::vector<std::string> tuningLines(const Sandbox& box) {
  std::vector<std::string> lines = debugLinesFrom(box, kBuildCommandLine);
  if (!lines.empty())
    lines.erase(lines.begin());
  return lines;
}

RunResult runWithPlayerCpu(Sandbox& box, std::vector<std::string> args, const char* after) {
  RunOptions options{.args = std::move(args), .after = after};
  emulatePlayerCpu(options, true);
  return box.run(options);
}

}  // namespace

TEST(PlayerRealtimeTest, PinnedPlayerRunsRoundRobinAtTheConfiguredPriority) {
  const struct {
    const char* priority;
    std::vector<std::string> schedulerLines;
    const char* policy;
    int level;
  } cases[] = {
      {"45", {kApplying + "45"}, "SCHED_RR", 45},
      {" 45", {kApplying + " 45"}, "SCHED_RR", 45},
      {"0",
       {kError, kRefused, kRetry, kError, kRefused, kRetry, kError, kRefused, kRetry, kError,
        kRefused, kRetry, kError, kRefused, kRetry},
       "SCHED_OTHER",
       0},
      {"100",
       {kError, kRefused, kRetry, kError, kRefused, kRetry, kError, kRefused, kRetry, kError,
        kRefused, kRetry, kError, kRefused, kRetry},
       "SCHED_OTHER",
       0},
      {"abc", {kError}, "SCHED_OTHER", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("priority '") + c.priority + "'");
    Sandbox box;
    box.prepareLaterStart();
    box.write("config/tone.conf", playerFile({.priority = c.priority}));
    const RunResult result = runWithPlayerCpu(box, {"-d", "/tmp/d.log"}, kLookAtPlayer);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 0) << result.err;

    const std::string player = box.lines("stub/player").at(0);
    EXPECT_EQ(box.lines("stub/affinity.calls"), std::vector<std::string>{player});
    std::vector<std::string> expected = playerBirthLines(c.priority);
    expected.push_back(kPidLine + player);
    expected.insert(expected.end(), c.schedulerLines.begin(), c.schedulerLines.end());
    EXPECT_EQ(tuningLines(box), expected);
    EXPECT_EQ(box.read("stub/policy"), policyReport(player, c.policy, c.level));
    EXPECT_FALSE(box.exists("tmp/pid.out"));
  }
}

TEST(PlayerRealtimeTest, WithoutDebuggingThePlayerIsTunedAndNothingIsLogged) {
  Sandbox box;
  box.prepareLaterStart();
  const RunResult result = runWithPlayerCpu(box, {}, kLookAtPlayer);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.status, 0);
  const std::string player = box.lines("stub/player").at(0);
  EXPECT_EQ(box.read("stub/policy"), policyReport(player, "SCHED_RR", 45));
  // Nothing but the announcement, on the console or anywhere else.
  const std::string greeting = "Loading audio devices ...\n";
  EXPECT_EQ(result.out.substr(result.out.find(greeting) + greeting.size()),
            "Squeezelite started!\n[stand-in squeezelite ran]\n");
  EXPECT_EQ(result.err, "");
  EXPECT_FALSE(box.exists("tmp/d.log"));
}

// The command line runs through the shell as it stands, so options that start
// a second player leave two running; the first one pgrep lists is tuned. Both
// were born of the same shell, so both are round-robin from birth.
TEST(PlayerRealtimeTest, OfTwoPlayersOnlyTheFirstListedIsPinnedAndScheduled) {
  Sandbox box;
  box.prepareLaterStart();
  box.write("config/tone.conf", playerFile({.additionalOptions = "; squeezelite second"}));
  const RunResult result = runWithPlayerCpu(
      box, {"-d", "/tmp/d.log"},
      "pgrep squeezelite > /stub/players; for p in $(pgrep squeezelite); do chrt -p $p; done "
      "> /stub/policy");
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.status, 0);
  const std::vector<std::string> players = box.lines("stub/players");
  ASSERT_EQ(players.size(), 2u);
  EXPECT_EQ(box.lines("stub/affinity.calls"), std::vector<std::string>{players[0]});
  std::vector<std::string> expected = playerBirthLines();
  expected.insert(expected.end(), {kPidLine + players[0], kApplying + "45"});
  EXPECT_EQ(tuningLines(box), expected);
  EXPECT_EQ(box.read("stub/policy"),
            policyReport(players[0], "SCHED_RR", 45) + policyReport(players[1], "SCHED_RR", 45));
}

// The player's threads exist by the time its process id is found: every one of
// them ends up on the player CPU, and every one but the output thread, which
// made itself real-time, round-robin at the configured priority. The player
// runs as root here: the sandbox's root cannot raise the limit that would let
// the player account change its output thread's policy itself.
TEST(PlayerRealtimeTest, EveryThreadOfThePlayerIsPinnedAndTheOnesItLeftPlainAreScheduled) {
  Sandbox box;
  box.prepareLaterStart();
  RunOptions options{.after = kRecordPlayerThreads,
                     .binds = {{THREADED_PLAYER, "/sandbox/stubs/squeezelite"}},
                     .accounts = AccountFiles::withoutPlayer};
  emulatePlayerCpu(options, true);
  const RunResult result = box.run(options);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.status, 0) << result.err;

  const std::string player = box.lines("stub/player").at(0);
  std::vector<std::string> threads = box.lines("stub/threads");
  ASSERT_EQ(threads.size(), 4u);
  std::vector<std::string> pinned = box.lines("stub/affinity.calls");
  ASSERT_FALSE(pinned.empty());
  EXPECT_EQ(pinned.front(), player);  // the process first: its call decides
  std::sort(pinned.begin(), pinned.end());
  std::sort(threads.begin(), threads.end());
  EXPECT_EQ(pinned, threads);

  const std::string policies = box.read("stub/policy");
  int outputThreads = 0;
  for (const std::string& thread : threads) {
    SCOPED_TRACE(thread);
    if (policies.find(policyReport(thread, "SCHED_FIFO", 10)) != std::string::npos)
      ++outputThreads;
    else
      EXPECT_NE(policies.find(policyReport(thread, "SCHED_RR", 45)), std::string::npos) << policies;
  }
  EXPECT_EQ(outputThreads, 1) << policies;
}
