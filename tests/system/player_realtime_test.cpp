// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sstream>

#include "player/player_command.h"
#include "player_cpu.h"
#include "sandbox.h"
#include "start/launch.h"
#include "start/scheduler.h"

// On a machine with the player CPU: the player is pinned and then really gets
// the round-robin policy one step below its output thread's priority (the
// sandbox runs as root).

namespace {

const std::string kApplying = kSchedulerApplyingLine;
const std::string kBelow = kSchedulerBelowOutputPart;
const std::string kNormal = kSchedulerNormalLine;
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

// The words of --check's line for `thread` in its table of the player's
// threads, the one whose line begins with the thread's id.
std::vector<std::string> orderRow(const std::string& check, const std::string& thread) {
  for (const std::string& line : splitLines(check)) {
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string word; words >> word;)
      fields.push_back(word);
    if (!fields.empty() && fields[0] == thread)
      return fields;
  }
  return {};
}

RunResult runWithPlayerCpu(Sandbox& box, std::vector<std::string> args, const char* after) {
  RunOptions options{.args = std::move(args), .after = after};
  emulatePlayerCpu(options, true);
  return box.run(options);
}

}  // namespace

// The player is born under the policy it is then confirmed in: its shell's
// own, recorded as it ran.
TEST(PlayerRealtimeTest, PinnedPlayerRunsRoundRobinOneStepBelowTheConfiguredPriority) {
  const struct {
    const char* priority;
    std::vector<std::string> schedulerLines;
    const char* policy;
    int level;
  } cases[] = {
      {"45", {kApplying + "44" + kBelow + "45"}, "SCHED_RR", 44},
      {" 45", {kApplying + "44" + kBelow + " 45"}, "SCHED_RR", 44},
      {"2", {kApplying + "1" + kBelow + "2"}, "SCHED_RR", 1},
      {"1", {kNormal + "1"}, "SCHED_OTHER", 0},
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
    const std::string born = box.read("stub/player.sched");
    EXPECT_NE(born.find(std::string("policy: ") + c.policy + "\n"), std::string::npos) << born;
    EXPECT_NE(born.find("priority: " + std::to_string(c.level) + "\n"), std::string::npos) << born;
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
  EXPECT_EQ(box.read("stub/policy"), policyReport(player, "SCHED_RR", 44));
  // Nothing but the announcement, on the console or anywhere else.
  const std::string greeting = "Loading audio devices ...\n";
  EXPECT_EQ(result.out.substr(result.out.find(greeting) + greeting.size()),
            "Squeezelite started!\n[stand-in squeezelite ran]\n");
  EXPECT_EQ(result.err, "");
  EXPECT_FALSE(box.exists("tmp/d.log"));
}

// The command line runs through the shell as it stands, so options that start
// a second player leave two running; the first one pgrep lists is tuned. Both
// were born of the same shell, so both are round-robin (below their output
// threads) from birth.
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
  expected.insert(expected.end(), {kPidLine + players[0], kApplying + "44" + kBelow + "45"});
  EXPECT_EQ(tuningLines(box), expected);
  EXPECT_EQ(box.read("stub/policy"),
            policyReport(players[0], "SCHED_RR", 44) + policyReport(players[1], "SCHED_RR", 44));
}

// The player's threads exist by the time its process id is found: every one of
// them ends up on the player CPU, the output thread, which the player made
// FIFO at the configured priority, above every other, which are round-robin
// one step below; --check tells their roles and judges that order. The
// player runs as root here: the sandbox's root cannot raise the limit that
// would let the player account change its output thread's policy itself.
TEST(PlayerRealtimeTest, EveryThreadOfThePlayerIsPinnedAndTheOthersRunBelowItsOutputThread) {
  Sandbox box;
  box.prepareLaterStart();
  RunOptions options{.after = std::string(kRecordPlayerThreads) +
                              "/sandbox/tonewell --check > /stub/check\n",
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
  const std::string check = box.read("stub/check");
  int outputThreads = 0;
  for (const std::string& thread : threads) {
    SCOPED_TRACE(thread);
    // THREAD ROLE ORDER LONGEST WAITED
    const std::vector<std::string> order = orderRow(check, thread);
    ASSERT_EQ(order.size(), 5u) << check;
    if (policies.find(policyReport(thread, "SCHED_FIFO", 45)) != std::string::npos) {
      ++outputThreads;
      EXPECT_EQ(order[1], "output");
      EXPECT_EQ(order[2], "above");
    } else {
      EXPECT_NE(policies.find(policyReport(thread, "SCHED_RR", 44)), std::string::npos) << policies;
      EXPECT_EQ(order[1], thread == player ? "main" : "other");
      EXPECT_EQ(order[2], "below");
    }
    // This kernel keeps a total in schedstat.
    EXPECT_EQ(order[4].substr(order[4].size() - 2), "ms") << check;
  }
  EXPECT_EQ(outputThreads, 1) << policies;
  EXPECT_EQ(splitLines(check).back(), "Tuning differs: player runs as root.") << check;
}
