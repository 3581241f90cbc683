// SPDX-License-Identifier: MIT
#include "start/scheduler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "temp_dir.h"
#include "threaded_child.h"
#include "util/threads.h"

namespace fs = std::filesystem;

namespace {

const std::string kApplying = kSchedulerApplyingLine;
const std::string kBelow = kSchedulerBelowOutputPart;
const std::string kNormal = kSchedulerNormalLine;
const std::string kError = kSchedulerErrorLine;
const std::string kRefused = kSchedulerRefusedLine;
const std::string kRetry = kSchedulerRetryLine;

// Equality compares both fields, so SCHED_RR at 45 and SCHED_FIFO at 45 count as different.
struct Policy {
  int policy;
  int priority;
  bool operator==(const Policy&) const = default;
};

// Asks the kernel, so a test sees what took effect and not just what the log claims. For a thread
// that is gone the policy reads -1, which matches no expected value.
Policy policyOf(pid_t thread) {
  sched_param param{};
  sched_getparam(thread, &param);
  return {sched_getscheduler(thread), param.sched_priority};
}

// Every attempt refused by the kernel for `reason`.
std::vector<std::string> failedAttempts(const std::string& reason) {
  std::vector<std::string> lines;
  // Each attempt leaves three lines, and the retry line follows the last attempt too.
  for (int i = 0; i < kSchedulerAttempts; ++i)
    lines.insert(lines.end(), {kError, kRefused + reason, kRetry});
  return lines;
}

}  // namespace

// Gives each test a debug log in a temporary directory and reads it back as lines. A test calls
// debugging() first, which points log_ at the file that log() reads, then hands log_ to
// setScheduler.
class SchedulerTest : public TempDirTest {
 protected:
  void SetUp() override {
    if (geteuid() != 0)
      GTEST_SKIP() << "real-time policies need root";
    TempDirTest::SetUp();
  }

  // Settings with `priority`, and the debug log switched on and empty.
  PlayerConfig debugging(const std::string& priority) {
    PlayerConfig config;
    config.priority = priority;
    log_ = {dir_ / "debug.log", true};
    // Tests call this once per case within the same directory; without the removal, lines of an
    // earlier case would show up in the next.
    fs::remove(log_.path);
    return config;
  }

  DebugLog log_;

  std::vector<std::string> log() const {
    std::ifstream in(dir_ / "debug.log");
    std::vector<std::string> lines;
    // A file that was never created yields no lines, so an empty result also covers a log that was
    // not written.
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    return lines;
  }
};

// The leading number decides the outcome, while the log repeats the text as given: " 45" asks for
// 44 and keeps its blank. At "1" the step below would be 0, which is no real-time priority, so the
// normal policy is used. Numbers such as 0 or 100 are tried and refused at each attempt; text that
// yields no usable number ends after one error line, with no attempt.
TEST_F(SchedulerTest, AttemptsAndTheirDebugLinesFollowThePriorityText) {
  const struct {
    const char* priority;
    std::vector<std::string> lines;
    Policy result;
  } cases[] = {
      {"45", {kApplying + "44" + kBelow + "45"}, {SCHED_RR, 44}},
      {" 45", {kApplying + "44" + kBelow + " 45"}, {SCHED_RR, 44}},
      {"99 trailing", {kApplying + "98" + kBelow + "99 trailing"}, {SCHED_RR, 98}},
      {"2", {kApplying + "1" + kBelow + "2"}, {SCHED_RR, 1}},
      {"1", {kNormal + "1"}, {SCHED_OTHER, 0}},
      {"0", failedAttempts("Invalid argument"), {SCHED_OTHER, 0}},
      {"100", failedAttempts("Invalid argument"), {SCHED_OTHER, 0}},
      {"-3", failedAttempts("Invalid argument"), {SCHED_OTHER, 0}},
      {"", {kError}, {SCHED_OTHER, 0}},
      {"abc", {kError}, {SCHED_OTHER, 0}},
      {"99999999999", {kError}, {SCHED_OTHER, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("priority '") + c.priority + "'");
    // A fresh child per case starts under the normal policy, so no result is left over from the
    // case before.
    ThreadedChild player(0);
    PlayerConfig config = debugging(c.priority);
    setScheduler(player.pid(), playerTuning(config), log_);
    EXPECT_EQ(log(), c.lines);
    EXPECT_EQ(policyOf(player.pid()), c.result);
  }
}

// The priority is a valid one here, so each refusal comes from the missing process.
TEST_F(SchedulerTest, ProcessThatHasEndedEndsAfterTheLastAttempt) {
  pid_t gone;
  {
    ThreadedChild player(0);
    gone = player.pid();
  }
  PlayerConfig config = debugging("45");
  setScheduler(gone, playerTuning(config), log_);
  EXPECT_EQ(log(), failedAttempts("No such process"));
}

TEST_F(SchedulerTest, WithoutDebuggingNothingIsWrittenOnSuccessOrFailure) {
  // One text for each way through: applied, refused by the kernel, and not a number.
  for (const char* priority : {"45", "0", "abc"}) {
    SCOPED_TRACE(priority);
    ThreadedChild player(0);
    PlayerConfig config = debugging(priority);
    // Must follow debugging(), which switches the log on.
    log_.on = false;
    setScheduler(player.pid(), playerTuning(config), log_);
    EXPECT_FALSE(fs::exists(dir_ / "debug.log"));
  }
}

// The player's own output thread keeps its first-in first-out priority; every
// other thread ends one step below it (at priority 1: under the normal
// policy), whether it was left plain or had been raised to the output
// thread's priority.
TEST_F(SchedulerTest, TheOutputThreadKeepsItsPlaceAndEveryOtherThreadEndsBelowIt) {
  const struct {
    const char* priority;
    std::string line;
    Policy others;
  } cases[] = {
      {"45", kApplying + "44" + kBelow + "45", {SCHED_RR, 44}},
      {"1", kNormal + "1", {SCHED_OTHER, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.priority);
    const int output = std::stoi(c.priority);
    ThreadedChild player(3, output);  // its first extra thread is SCHED_FIFO
    std::vector<pid_t> threads = listThreads(player.pid());
    ASSERT_EQ(threads.size(), 4u);
    // One plain thread raised to the output thread's place by someone else.
    pid_t raised = 0;
    // Skips the main thread and the SCHED_FIFO one, leaving two plain threads; the last one listed
    // is taken.
    for (pid_t thread : threads)
      if (thread != player.pid() && policyOf(thread).policy != SCHED_FIFO)
        raised = thread;
    sched_param param{};
    param.sched_priority = output;
    // Same priority number as the output thread but under SCHED_RR, so the policy alone tells the
    // two apart.
    ASSERT_EQ(sched_setscheduler(raised, SCHED_RR, &param), 0);

    PlayerConfig config = debugging(c.priority);
    setScheduler(player.pid(), playerTuning(config), log_);
    EXPECT_EQ(log(), std::vector<std::string>{c.line});

    int below = 0, fifo = 0;
    for (pid_t thread : threads) {
      const Policy now = policyOf(thread);
      if (now == c.others)
        ++below;
      else if (now == Policy{SCHED_FIFO, output})
        ++fifo;
      else
        ADD_FAILURE() << "thread " << thread << " has policy " << now.policy << " priority "
                      << now.priority;
    }
    // The main thread, the untouched plain one and the raised one; the fourth is the output
    // thread.
    EXPECT_EQ(below, 3);
    EXPECT_EQ(fifo, 1);
    EXPECT_EQ(policyOf(player.pid()), c.others);
    EXPECT_EQ(policyOf(raised), c.others);
  }
}

// Priority 100 is refused for the process itself, so the main thread and both extra ones must
// still be under the normal policy.
TEST_F(SchedulerTest, OtherThreadsAreLeftAloneWhenTheProcessCouldNotBeScheduled) {
  ThreadedChild player(2);
  PlayerConfig config = debugging("100");
  setScheduler(player.pid(), playerTuning(config), log_);
  for (pid_t thread : listThreads(player.pid())) {
    SCOPED_TRACE(thread);
    EXPECT_EQ(policyOf(thread), (Policy{SCHED_OTHER, 0}));
  }
}
