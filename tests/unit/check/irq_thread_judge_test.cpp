// SPDX-License-Identifier: MIT
#include "check/irq_thread_judge.h"

#include <gtest/gtest.h>
#include <sched.h>

#include "check/check_judge.h"

// Checks how one interrupt thread is judged and how the judgements enter the tuning summary. Each
// row goes through irqThreadDifferences and irqThreadState with 50 as the priority of the other
// interrupt threads. A movable thread must be on CPU 2 alone and under FIFO above 50, while one
// kept by the board is judged by whether its CPUs include the player's CPU 3. The second test puts
// such threads into a TuningState and compares the differences and the summary text.
TEST(IrqThreadJudgeTest, AThreadIsInPlaceOnCpu2AboveTheOthers) {
  using Cpus = std::vector<int>;
  const struct {
    const char* what;
    IrqThread thread;
    const char* state;
    std::vector<std::string> differences;
  } cases[] = {
      {"pinned and raised",
       {162, "irq/26-xhci_hcd", "26", SCHED_FIFO, 60, true, Cpus{2}},
       "ok",
       {}},
      {"as the kernel leaves it",
       {162, "irq/26-xhci_hcd", "26", SCHED_FIFO, 50, true, Cpus{0, 1, 2, 3}},
       "differs",
       {"interrupt thread irq/26-xhci_hcd on CPUs 0-3, not 2 only",
        "interrupt thread irq/26-xhci_hcd at FIFO 50, not above the other interrupt threads on "
        "CPU 2 (50)"}},
      {"kept by the board off the player CPU",
       {167, "irq/167-xhci-hcd:usb1", "167", SCHED_FIFO, 60, false, Cpus{0}},
       "board",
       {}},
      {"kept by the board on the player CPU",
       {167, "irq/167-xhci-hcd:usb1", "167", SCHED_FIFO, 60, false, Cpus{3}},
       "differs",
       {"interrupt thread irq/167-xhci-hcd:usb1 kept by the board on CPU 3, the player's CPU 3 "
        "among them"}},
      {"round-robin",
       {162, "irq/26-xhci_hcd", "26", SCHED_RR, 60, true, Cpus{2}},
       "differs",
       {"interrupt thread irq/26-xhci_hcd at RR 60, not above the other interrupt threads on CPU "
        "2 (50)"}},
      {"CPUs unreadable",
       {162, "irq/26-xhci_hcd", "26", SCHED_FIFO, 60, true, std::nullopt},
       "differs",
       {"interrupt thread irq/26-xhci_hcd on CPUs unknown, not 2 only"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The comparison with 50 is strict, so FIFO 50 differs and FIFO 60 does not. Round-robin
    // differs even at 60, because the policy counts as well.
    EXPECT_EQ(irqThreadDifferences(c.thread, 50), c.differences);
    EXPECT_EQ(irqThreadState(c.thread, 50), c.state);
  }
  // The phrases are checked on rows picked by index, so a row inserted before the third one
  // changes what is tested here.
  EXPECT_EQ(irqThreadPhrase(cases[0].thread), "irq/26-xhci_hcd on CPU 2 at FIFO 60");
  EXPECT_EQ(irqThreadPhrase(cases[2].thread),
            "irq/167-xhci-hcd:usb1 kept by the board on CPU 0 at FIFO 60");
}

TEST(IrqThreadJudgeTest, TheSummaryCountsTheThreadsInPlaceAndNamesTheBoardsOwn) {
  using Cpus = std::vector<int>;
  TuningState state;
  state.interruptsReadable = true;
  state.account = {"squeezelite", 107, 29, {29}};
  state.player = 812;
  state.usbIrqThreads = {{162, "irq/26-xhci_hcd", "26", SCHED_FIFO, 60, true, Cpus{2}},
                         {75, "irq/16-ehci_hcd:usb1", "16", SCHED_FIFO, 60, true, Cpus{2}},
                         {167, "irq/167-xhci-hcd:usb1", "167", SCHED_FIFO, 60, false, Cpus{0}}};
  state.otherIrqThreadPriority = 50;
  // The board's thread on CPU 0 adds no difference, and the summary names it apart from the two it
  // counts.
  EXPECT_EQ(tuningDifferences(state), std::vector<std::string>{});
  EXPECT_EQ(summaryLine(state, {}),
            "Tuning in place: 0 USB interrupts on CPU 2 only, irq/167-xhci-hcd:usb1 kept by the "
            "board on CPU 0 at FIFO 60, 2 USB interrupt threads on CPU 2 above the other interrupt "
            "threads, 0 player threads on CPU 3 only and real-time.");
  // The others now stand level with 60, and the empty list grows to three entries.
  state.otherIrqThreadPriority = 60;
  EXPECT_EQ(tuningDifferences(state).size(), 3u);
}
