// SPDX-License-Identifier: MIT
#include "interrupts/irq_threads.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "captures.h"
#include "machine_tree.h"
#include "temp_dir.h"
#include "util/task_stat.h"

namespace {

namespace fs = std::filesystem;

class IrqThreadTreeTest : public TempDirTest {
 protected:
  void process(int pid, const std::string& name, unsigned long long flags, int priority, int policy,
               const std::string& cpus) {
    const fs::path folder = dir_ / "proc" / std::to_string(pid);
    fs::create_directories(folder);
    std::ofstream(folder / "stat") << taskStatLine(pid, name, flags, priority, policy);
    std::ofstream(folder / "status")
        << "Name:\t" << name << "\nCpus_allowed_list:\t" << cpus << "\n";
  }
};

}  // namespace

TEST(IrqThreadTest, TheInterruptIsReadFromTheThreadsName) {
  const struct {
    const char* name;
    const char* irq;
  } cases[] = {
      {"irq/26-xhci_hcd", "26"},
      {"irq/24-s-pciehp", "24"},
      {"irq/16-ehci_hcd:usb1", "16"},
      {"irq/9-acpi", "9"},
      {"irq/-x", ""},
      {"irq/2x-a", ""},
      {"irq/26", ""},
      {"ksoftirqd/2", ""},
      {"squeezelite", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(threadIrq(c.name), c.irq);
  }
}

TEST(IrqThreadTest, TheUsbThreadsComeTenAboveTheOthersAndThePlayerWithinTheKernelsRange) {
  const struct {
    int others;
    int player;
    int priority;
  } cases[] = {
      {50, 45, 60},  // the kernel's default for every interrupt thread
      {50, 70, 80},  // a player above the interrupt threads
      {0, 0, 10},    // no other interrupt thread on CPU 2, no player priority
      {95, 45, 99},  // rtirq's audio priorities: no higher than the kernel's top
      {99, 99, 99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.others) + " " + std::to_string(c.player));
    EXPECT_EQ(usbThreadPriority(c.others, c.player), c.priority);
  }
}

TEST(IrqThreadTest, EachThreadIsLoggedWithWhereItRunsAndItsPriority) {
  EXPECT_EQ(threadOutcome("irq/26-xhci_hcd", {}, {}, 60),
            "#raiseIrqThreads# irq/26-xhci_hcd on CPU 2, FIFO 60");
  EXPECT_EQ(threadOutcome("irq/131-xhci-hcd:usb1", failedWith(EINVAL), {}, 60),
            "#raiseIrqThreads# irq/131-xhci-hcd:usb1 kept by the board (Invalid argument), FIFO "
            "60");
  EXPECT_EQ(threadOutcome("irq/26-xhci_hcd", {}, failedWith(EPERM), 60),
            "#raiseIrqThreads# irq/26-xhci_hcd on CPU 2, priority not raised (Operation not "
            "permitted)");
}

// The threads of a machine booted with threadirqs, as ps showed them there
// (its PRI column is 40 above the real-time priority), with a process of an
// account's that named itself as the xHCI's thread.
TEST_F(IrqThreadTreeTest, TheCapturedMachinesThreadsAreFoundAndTheRuleApplied) {
  std::istringstream ps(
      captureReadings("ps-threadirqs-x86-i5-4590-ubuntu-6.8-linux-rt-users.txt").at(0));
  size_t kernelThreads = 0;
  for (std::string line; std::getline(ps, line);) {
    std::istringstream fields(line);
    int pid = 0, pri = 0;
    std::string cls, command;
    if (!(fields >> pid >> cls >> pri >> command))
      continue;  // the poster's words and ps's header
    ASSERT_GE(command.size(), 2u) << line;
    const std::string name = command.substr(1, command.size() - 2);
    process(pid, name, kKernelThreadFlag, pri - 40, SCHED_FIFO, "0-3");
    ++kernelThreads;
  }
  ASSERT_GT(kernelThreads, 20u);
  process(4000, "irq/26-xhci_hcd", 0x400000, 0, SCHED_OTHER, "0-3");
  process(4001, "irq/30-i915", kKernelThreadFlag | kNoSetAffinityFlag, 50, SCHED_FIFO, "1");
  fs::create_directories(dir_ / "proc/self");

  const std::vector<IrqThread> threads = readIrqThreads(Machine{dir_.string()});
  std::vector<std::string> usb;
  for (const IrqThread& thread : threadsServing(threads, {"16", "23", "26"}))
    usb.push_back(std::to_string(thread.pid) + " " + thread.name + " " +
                  std::to_string(thread.priority));
  // The account's process is none of them.
  EXPECT_EQ(usb,
            (std::vector<std::string>{"75 irq/16-ehci_hcd:usb1 50", "82 irq/23-ehci_hcd:usb2 50",
                                      "162 irq/26-xhci_hcd 50"}));
  const std::vector<IrqThread> others = threadsServing(threads, {"16", "23", "26"}, false);
  for (const IrqThread& thread : others)
    EXPECT_FALSE(threadIrq(thread.name).empty()) << thread.name;
  EXPECT_EQ(highestPriorityOnUsbCpu(others), 50);
  EXPECT_EQ(usbThreadPriority(highestPriorityOnUsbCpu(others), 45), 60);
  const IrqThread& i915 = others.back();
  EXPECT_EQ(i915.name, "irq/30-i915");
  EXPECT_FALSE(i915.movable);
  EXPECT_EQ(i915.cpus, std::vector<int>{1});
}

// What the start raises on a Raspberry Pi 4 under PREEMPT_RT, whose table an
// owner posted: every handler a kernel thread "irq/N-name" under FIFO 50, the
// xHCI's behind the PCIe controller's MSI. Only the threads of the table's USB
// lines are raised, above every other real-time interrupt thread that may run
// on CPU 2 and above the player.
TEST_F(IrqThreadTreeTest, TheUsbLinesThreadsAreRaisedAboveTheOthersThatMayRunOnTheirCpu) {
  const struct {
    const char* what;
    int playerPriority;
    int ethPriority;      // irq/34-eth0's
    const char* ethCpus;  // where it may run
    int expectedPriority;
  } cases[] = {
      {"all alike, the player below them", 45, 50, "0-3", 60},
      {"the player above them", 70, 50, "0-3", 80},
      {"a raised thread kept off CPU 2", 45, 95, "0-1,3", 60},
      {"a raised thread that may run on CPU 2", 45, 95, "2", 99},
  };
  const std::string table = numberedLines(
      captureReadings("proc-interrupts-pi4-ubuntu-5.4.114-rt57-preempt-rt.txt").at(0));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_ / "proc");
    fs::create_directories(dir_ / "proc");
    std::ofstream(dir_ / "proc/interrupts") << table;
    int pid = 100;
    for (const char* name : {"irq/11-fe00b880.mailbox", "irq/16-ttyS0", "irq/28-mmc1",
                             "irq/35-eth0", "irq/41-PCIe PME", "irq/42-xhci_hcd"})
      process(pid++, name, kKernelThreadFlag, 50, SCHED_FIFO, "0-3");
    process(pid++, "irq/34-eth0", kKernelThreadFlag, c.ethPriority, SCHED_FIFO, c.ethCpus);
    // An account's process that names itself as the xHCI's thread.
    process(4000, "irq/42-xhci_hcd", 0x400000, 0, SCHED_OTHER, "0-3");

    const UsbThreadRaise raise = usbThreadRaise(c.playerPriority, Machine{dir_.string()});
    ASSERT_EQ(raise.threads.size(), 1u);
    EXPECT_EQ(raise.threads[0].pid, 105);
    EXPECT_EQ(raise.threads[0].name, "irq/42-xhci_hcd");
    EXPECT_EQ(raise.priority, c.expectedPriority);
  }
}
