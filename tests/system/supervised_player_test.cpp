// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>

#include "app/player_run.h"
#include "appliance/player_record.h"
#include "player/player_command.h"
#include "player_cpu.h"
#include "sandbox.h"
#include "start/launch.h"
#include "start/supervise.h"

// tonewell --player in the sandbox, with the stand-in player: what it runs,
// how it waits and what it says and keeps. The sandbox's /run is the case's
// run/, so the record starts empty, as at boot.

namespace {

const std::string kRecord = "run/tonewell/player";
// The starts of a player that cannot start within its first two minutes:
// at 0, 0, 1, 5, 21 and 81 s (SupervisionPauseTest).
constexpr int kCrashLoopStartsIn2Minutes = 6;

// Background text that waits for the stand-in player's resident process,
// records its id and policy in /stub, and then sends it `signal`. Its id is
// the one the supervisor names in the debug log: the stand-in's own script
// bears the player's name too while it runs (long enough on a slow or
// emulated machine to be found first, and gone before the signal).
std::string endPlayerWith(const std::string& signal) {
  return std::string("( until p=$(sed -n 's/^") + kPlayerPidLine +
         "//p' /tmp/d.log) && [ -n \"$p\" ]; do sleep 0.1; done; sleep 0.3; "
         "echo $p > /stub/player; chrt -p $p > /stub/policy; "
         "kill -" +
         signal + " $p ) &\n";
}

RunOptions playerRun(const std::string& before = "") {
  RunOptions options{.args = {"--player", "-d", "/tmp/d.log"}, .before = before};
  emulatePlayerCpu(options, true);
  return options;
}

}  // namespace

// Each end is named on stderr (the journal) and in the debug log, added to
// what the log held; the player is born and tuned as a start's; the record
// counts the start and keeps the end. A kill from outside makes no pause.
TEST(SupervisedPlayerTest, ThePlayerIsBornTunedAndItsEndNamedAndRecorded) {
  const struct {
    const char* signal;
    const char* end;
    long quickEnds;
  } cases[] = {
      {"KILL", "killed by signal 9 (SIGKILL)", 0},
      {"SEGV", "killed by signal 11 (SIGSEGV)", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signal);
    Sandbox box;
    box.prepareLaterStart();
    box.write("tmp/d.log", "the start's lines\n");
    const RunResult result = box.run(playerRun(endPlayerWith(c.signal)));
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 0);
    const std::string pid = box.lines("stub/player").at(0);
    EXPECT_NE(box.read("stub/policy").find("SCHED_RR"), std::string::npos)
        << box.read("stub/policy");
    // Born on the player CPU (the preload records the child's own pinning),
    // then confirmed.
    EXPECT_TRUE(box.exists("stub/birth.calls"));
    const std::vector<std::string> pinned = box.lines("stub/affinity.calls");
    EXPECT_NE(std::find(pinned.begin(), pinned.end(), pid), pinned.end());
    EXPECT_EQ(box.read("stub/squeezelite.args"), kDefaultPlayerArgs);
    EXPECT_NE(box.read("stub/player.status").find("Uid:\t107\t107\t107\t107"), std::string::npos);
    EXPECT_EQ(result.out, "Squeezelite started!\n[stand-in squeezelite ran]\n");
    const std::string ended = "Squeezelite (process " + pid + ") ended after ";
    EXPECT_EQ(result.err.rfind(ended, 0), 0u) << result.err;
    EXPECT_NE(result.err.find(std::string(" s: ") + c.end + ".\n"), std::string::npos)
        << result.err;

    const std::vector<std::string> log = box.lines("tmp/d.log");
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[0], "the start's lines");
    EXPECT_EQ(log[1], kSupervisedStartLine + std::string("1"));
    EXPECT_EQ(log[2], kBuildCommandLine + std::string("squeezelite -z -D -n Tonewell -M Tonewell "
                                                      "-a 40:4::0 -b 4096:3072 -p 45"));
    EXPECT_NE(std::find(log.begin(), log.end(), kPlayerPidLine + pid), log.end());
    EXPECT_EQ(log.back().rfind(kSupervisedEndLine + pid + ", ", 0), 0u) << log.back();
    EXPECT_NE(log.back().find(std::string(" s, ") + c.end), std::string::npos) << log.back();

    const PlayerRecord record = parsePlayerRecord(box.read(kRecord));
    EXPECT_EQ(record.births, 1);
    EXPECT_FALSE(record.running);
    EXPECT_EQ(record.lastEnd, c.end);
    EXPECT_EQ(record.quickEnds, c.quickEnds);
  }
}

// A player that refuses its settings ends before it detaches: the shell's
// status is its own. The third quick end in a row is told to the owner once;
// the pauses grow; the next run pauses and does not tell again.
TEST(SupervisedPlayerTest, QuickEndsPauseLongerAndAreToldOnce) {
  Sandbox box;
  box.prepareLaterStart();
  PlayerRecord earlier{2, 0, false, "exit status 1", 2, false};
  box.write(kRecord, playerRecordText(earlier));
  RunOptions options = playerRun();
  options.env.push_back({"STUB_PLAYER", "exit"});
  RunResult result = box.run(options);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.status, 0);
  EXPECT_GE(result.seconds, 1.0);
  const std::string told =
      quickEndsLine(PlayerRecord{.lastEnd = "exit status 1"}, kPlayerSettingsPath) + "\n";
  const std::string ran = "Squeezelite started!\n[stand-in squeezelite ran]\n" +
                          playerNotRunningLine(kPlayerSettingsPath) + "\n";
  EXPECT_EQ(result.out, ran + told);
  // A quick end: at once, or a second on a slow machine.
  EXPECT_TRUE(std::regex_match(result.err,
                               std::regex("Squeezelite ended after [01] s: exit status 1\\.\n")))
      << result.err;
  std::vector<std::string> log = box.lines("tmp/d.log");
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0], kSupervisedPauseLine + std::string("1 s"));
  EXPECT_EQ(log[1], kSupervisedStartLine + std::string("3"));
  ASSERT_GE(log.size(), 4u);
  EXPECT_TRUE(
      std::regex_match(log[log.size() - 2],
                       std::regex(kSupervisedEndLine + std::string("0, [01] s, exit status 1"))))
      << log[log.size() - 2];
  EXPECT_EQ(log.back(), kSupervisedToldLine + told.substr(0, told.size() - 1));
  PlayerRecord record = parsePlayerRecord(box.read(kRecord));
  EXPECT_EQ(record.births, 3);
  EXPECT_EQ(record.quickEnds, 3);
  EXPECT_TRUE(record.said);

  box.write("tmp/d.log", "");
  result = box.run(options);
  ASSERT_FALSE(result.timedOut);
  EXPECT_GE(result.seconds, 4.0);
  EXPECT_EQ(result.out, ran);
  EXPECT_EQ(box.lines("tmp/d.log").at(0), kSupervisedPauseLine + std::string("4 s"));
  record = parsePlayerRecord(box.read(kRecord));
  EXPECT_EQ(record.births, 4);
  EXPECT_EQ(record.quickEnds, 4);
}

// A sound device that appears during the pause ends it: a DAC that comes
// back plays at once, not a minute later.
TEST(SupervisedPlayerTest, ASoundDeviceThatAppearsCutsThePauseShort) {
  Sandbox box;
  box.prepareLaterStart();
  box.write(kRecord, playerRecordText(PlayerRecord{8, 0, false, "exit status 0", 9, true}));
  RunOptions options = playerRun("( sleep 1; mkdir -p /dev/snd; : > /dev/snd/pcmC0D0p ) &\n");
  options.env.push_back({"STUB_PLAYER", "exit"});
  const RunResult result = box.run(options);
  ASSERT_FALSE(result.timedOut);
  EXPECT_LT(result.seconds, 20.0);
  const std::vector<std::string> log = box.lines("tmp/d.log");
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0], kSupervisedPauseLine + std::string("60 s"));
  EXPECT_EQ(log[1], kSupervisedPauseCutLine);
  EXPECT_EQ(log[2], kSupervisedStartLine + std::string("9"));
}

// A player found running (one a start left, or an earlier supervisor's) is
// watched until it ends, not started beside; then the next one is started.
TEST(SupervisedPlayerTest, APlayerAlreadyRunningIsWatchedUntilItEndsThenANewOneStarts) {
  Sandbox box;
  box.prepareLaterStart();
  const std::string before =
      "cp /usr/bin/sleep /tmp/squeezelite; "
      "setpriv --reuid=107 --regid=29 --clear-groups /tmp/squeezelite 2 & "
      "sleep 0.3; echo $! > /stub/first\n"
      "( sleep 3; kill -KILL $(pgrep -o -x squeezelite) ) &\n";
  const RunResult result = box.run(playerRun(before));
  ASSERT_FALSE(result.timedOut);
  const std::string first = box.lines("stub/first").at(0);
  const std::vector<std::string> log = box.lines("tmp/d.log");
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0], kSupervisedAdoptLine + first);
  EXPECT_EQ(log[1], kSupervisedEndLine + first + ", -1 s, ended, how is not known");
  EXPECT_EQ(log[2], kSupervisedStartLine + std::string("1"));
  EXPECT_EQ(
      result.err.rfind("Squeezelite (process " + first + ") ended: ended, how is not known.\n", 0),
      0u)
      << result.err;
  EXPECT_EQ(parsePlayerRecord(box.read(kRecord)).lastEnd, "killed by signal 9 (SIGKILL)");
}

// The start under supervision does everything a start does up to the player,
// and leaves the player to tonewell --player.
TEST(SupervisedPlayerTest, TheSupervisedStartLeavesThePlayerToItsSupervisor) {
  Sandbox plain, supervised;
  for (Sandbox* box : {&plain, &supervised})
    box->prepareLaterStart();
  RunOptions options{.args = {"-d", "/tmp/d.log"}, .after = "pgrep -x squeezelite > /stub/players"};
  emulatePlayerCpu(options, true);
  const RunResult started = plain.run(options);
  options.args.insert(options.args.begin(), "--supervised");
  const RunResult result = supervised.run(options);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, started.out.substr(0, started.out.find("Squeezelite started!")) +
                            kPlayerSupervisedLine + "\n");
  EXPECT_EQ(supervised.read("stub/players"), "");
  EXPECT_FALSE(supervised.exists("stub/squeezelite.args"));
  std::vector<std::string> expected = plain.lines("tmp/d.log");
  expected.erase(std::find_if(expected.begin(), expected.end(),
                              [](const std::string& line) {
                                return line.rfind(kBuildCommandLine, 0) == 0;
                              }),
                 expected.end());
  expected.push_back(kPlayerSupervisedDebugLine);
  EXPECT_EQ(supervised.lines("tmp/d.log"), expected);
}

// --check shows the supervision's record above its summary, and nothing of
// it when the supervision has not run.
TEST(SupervisedPlayerTest, CheckShowsTheRestartsAndTheLastEnd) {
  Sandbox box;
  box.prepareLaterStart();
  RunResult result = box.run({.args = {"--check"}});
  EXPECT_EQ(result.out.find("Supervised player"), std::string::npos) << result.out;
  box.write(kRecord, playerRecordText(PlayerRecord{4, 0, false, "exit status 1", 4, true}));
  result = box.run({.args = {"--check"}});
  EXPECT_NE(result.out.find("\nSupervised player: started 4 times since boot (3 restarts); not "
                            "running; last end: exit status 1.\nTuning differs"),
            std::string::npos)
      << result.out;
}

// A player that cannot start is tried again at most a handful of times in
// two minutes (SupervisionPauseTest); each try, the supervisor with the
// player and every command they run, costs a small part of the two seconds
// of CPU time the whole two minutes may take.
TEST(SupervisedPlayerTest, ATryOfAPlayerThatCannotStartCostsLittleCpu) {
  Sandbox box;
  box.prepareLaterStart();
  RunOptions options = playerRun();
  options.env.push_back({"STUB_PLAYER", "exit"});
  // The shell's `times`: its own and its ended children's user and system
  // time, tonewell's with everything it waited for.
  options.after = "times > /stub/times";
  const RunResult result = box.run(options);
  ASSERT_FALSE(result.timedOut);
  const std::vector<std::string> times = box.lines("stub/times");
  ASSERT_EQ(times.size(), 2u);
  double user = 0, system = 0;
  int userMinutes = 0, systemMinutes = 0;
  ASSERT_EQ(std::sscanf(times[1].c_str(), "%dm%lfs %dm%lfs", &userMinutes, &user, &systemMinutes,
                        &system),
            4)
      << times[1];
  const double seconds = 60 * (userMinutes + systemMinutes) + user + system;
  // The native figure the appliance tiers' crash loops are judged against.
  std::printf("one try of a player that cannot start: %.0f ms of CPU\n", seconds * 1000);
  EXPECT_LT(seconds, 2.0 / kCrashLoopStartsIn2Minutes) << times[1];
}
