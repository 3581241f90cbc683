// SPDX-License-Identifier: MIT
#include "start/supervise.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>

namespace {

// The wait(2) status of a process that exited with `code` or was killed by
// `signal`, as the kernel builds it.
int exitedWith(int code) {
  return (code & 0xff) << 8;
}
int killedBy(int signal) {
  return signal & 0x7f;
}

}  // namespace

TEST(PlayerEndTest, EachEndIsWordedAndOnlyAKillFromOutsideIsNoFaultOfItsOwn) {
  struct Case {
    int status;
    const char* text;
    bool onItsOwn;
  };
  const Case cases[] = {
      {exitedWith(0), "exit status 0", true},
      {exitedWith(1), "exit status 1", true},
      {exitedWith(255), "exit status 255", true},
      {killedBy(SIGSEGV), "killed by signal 11 (SIGSEGV)", true},
      {killedBy(SIGABRT), "killed by signal 6 (SIGABRT)", true},
      {killedBy(SIGKILL), "killed by signal 9 (SIGKILL)", false},
      {killedBy(SIGTERM), "killed by signal 15 (SIGTERM)", false},
      {killedBy(SIGINT), "killed by signal 2 (SIGINT)", false},
      {killedBy(SIGHUP), "killed by signal 1 (SIGHUP)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(WIFEXITED(c.status) || WIFSIGNALED(c.status));
    const PlayerEnd end = playerEnd(c.status);
    EXPECT_EQ(end.text, c.text);
    EXPECT_EQ(end.onItsOwn, c.onItsOwn);
  }
  EXPECT_FALSE(unknownPlayerEnd().onItsOwn);
}

// A player that keeps ending at once waits 0, 0, 1, 4, 16, 60 s before its
// next start; one that ran for a while, or that was killed from outside,
// makes no pause grow.
TEST(SupervisionPauseTest, QuickEndsInARowGrowThePauseUpToAMinuteAndARunEndsThem) {
  const PlayerEnd refused = playerEnd(exitedWith(1));
  PlayerRecord record;
  long now = 100;
  const long expected[] = {0, 0, 1, 4, 16, 60, 60, 60};
  for (size_t n = 0; n < std::size(expected); ++n) {
    SCOPED_TRACE("start " + std::to_string(n + 1));
    EXPECT_EQ(pauseBeforeBirth(record), expected[n]);
    now += pauseBeforeBirth(record);
    record = recordBirth(record, now);
    EXPECT_TRUE(record.running);
    EXPECT_EQ(record.births, static_cast<long>(n + 1));
    now += 1;
    record = recordEnd(record, refused, now);
    EXPECT_FALSE(record.running);
    EXPECT_EQ(record.quickEnds, static_cast<long>(n + 1));
  }
  EXPECT_EQ(record.lastEnd, "exit status 1");

  // A player that cannot start at all, each try ending at once: six starts
  // in its first two minutes, at 0, 0, 1, 5, 21 and 81 s.
  PlayerRecord looping;
  std::vector<long> startedAt;
  for (long at = 0; at <= 120; at += pauseBeforeBirth(looping)) {
    startedAt.push_back(at);
    looping = recordEnd(recordBirth(looping, at), refused, at);
  }
  EXPECT_EQ(startedAt, (std::vector<long>{0, 0, 1, 5, 21, 81}));

  // Ten kills from outside in a row, each soon after its start: no pause;
  // the first of them ends the run of quick ends before it.
  PlayerRecord killed = record;
  for (int n = 0; n < 10; ++n) {
    killed = recordEnd(recordBirth(killed, now), playerEnd(killedBy(SIGKILL)), now + 2);
    EXPECT_EQ(pauseBeforeBirth(killed), 0);
  }
  EXPECT_EQ(killed.births, record.births + 10);
  EXPECT_EQ(killed.quickEnds, 0);
  EXPECT_EQ(killed.lastEnd, "killed by signal 9 (SIGKILL)");

  // A player that ran for kQuickEndSeconds and more ends the run of quick
  // ends, and the owner may be told again of the next.
  record.said = true;
  record = recordBirth(record, now);
  record = recordEnd(record, playerEnd(killedBy(SIGSEGV)), now + kQuickEndSeconds);
  EXPECT_EQ(record.quickEnds, 0);
  EXPECT_FALSE(record.said);
  EXPECT_EQ(pauseBeforeBirth(record), 0);
  // The start is what makes a restart: the record keeps how the last ended.
  record = recordBirth(record, now + 20);
  EXPECT_EQ(record.lastEnd, "killed by signal 11 (SIGSEGV)");
}

TEST(SupervisionPauseTest, TheOwnerIsToldOnceInARunOfQuickEnds) {
  PlayerRecord record;
  std::vector<bool> due;
  for (int n = 0; n < 6; ++n) {
    record = recordEnd(recordBirth(record, 0), playerEnd(exitedWith(0)), 1);
    due.push_back(quickEndsAreDue(record));
    if (due.back())
      record.said = true;
  }
  EXPECT_EQ(due, (std::vector<bool>{false, false, true, false, false, false}));
  EXPECT_EQ(quickEndsLine(record, "/tonewell/config/tone.conf"),
            "Squeezelite keeps ending at once (exit status 0): it is started again with growing "
            "pauses, and at once when a sound device appears. Check that the DAC is connected "
            "and on, and the settings in /tonewell/config/tone.conf.");
}

TEST(SupervisionLinesTest, TheEndLineNamesWhatIsKnown) {
  const PlayerEnd killed = playerEnd(killedBy(SIGKILL));
  EXPECT_EQ(playerEndedLine(812, 75, killed),
            "Squeezelite (process 812) ended after 75 s: killed by signal 9 (SIGKILL).");
  EXPECT_EQ(playerEndedLine(0, 0, playerEnd(exitedWith(1))),
            "Squeezelite ended after 0 s: exit status 1.");
  EXPECT_EQ(playerEndedLine(812, -1, unknownPlayerEnd()),
            "Squeezelite (process 812) ended: ended, how is not known.");
}
