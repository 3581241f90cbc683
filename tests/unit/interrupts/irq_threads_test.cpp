// SPDX-License-Identifier: MIT
#include "interrupts/irq_threads.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "captures.h"
#include "temp_dir.h"
#include "util/task_stat.h"

namespace {

namespace fs = std::filesystem;

// A stat line of process `pid` named `name`, with the task flags, real-time
// priority and policy given.
std::string statLine(int pid, const std::string& name, unsigned long long flags, int priority,
                     int policy) {
  std::string line = std::to_string(pid) + " (" + name + ") S 2 0 0 0 -1 " + std::to_string(flags);
  for (int field = 10; field <= 39; ++field)
    line += " 0";
  return line + " " + std::to_string(priority) + " " + std::to_string(policy) + " 0 0 0\n";
}

class IrqThreadTreeTest : public TempDirTest {
 protected:
  void process(int pid, const std::string& name, unsigned long long flags, int priority, int policy,
               const std::string& cpus) {
    const fs::path folder = dir_ / "proc" / std::to_string(pid);
    fs::create_directories(folder);
    std::ofstream(folder / "stat") << statLine(pid, name, flags, priority, policy);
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
  EXPECT_EQ(threadOutcome("irq/26-xhci_hcd", 0, 0, 60),
            "#raiseIrqThreads# irq/26-xhci_hcd on CPU 2, FIFO 60");
  EXPECT_EQ(threadOutcome("irq/131-xhci-hcd:usb1", EINVAL, 0, 60),
            "#raiseIrqThreads# irq/131-xhci-hcd:usb1 kept by the board (Invalid argument), FIFO "
            "60");
  EXPECT_EQ(threadOutcome("irq/26-xhci_hcd", 0, EPERM, 60),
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

  const std::vector<IrqThread> threads = readIrqThreads(dir_.string());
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
