// SPDX-License-Identifier: MIT
#include "check/read_tuning.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <map>

#include "appliance/config.h"
#include "machine_tree.h"

namespace {

namespace fs = std::filesystem;

using Cpus = std::vector<int>;

std::string fixture(const std::string& name) {
  return readFile(std::string(FIXTURES_DIR) + "/" + name);
}

// The player account of the machine below; in no group at all.
AccountLookup playerLookup() {
  return {PlayerAccount{kPlayerAccountName, 108, 108, {}}, {}};
}

class ReadTuningTest : public MachineTreeTest {
 protected:
  // What the kernel answers for each thread's CPUs; a thread not listed
  // cannot be asked.
  std::map<pid_t, Cpus> cpus_;

  // A thread `id` of the player `pid`, of the player account, with its
  // scheduler statistics from the fixtures named.
  void thread(int pid, int id, const std::string& name, int priority, int policy,
              const std::string& schedstat, const std::string& sched) {
    const std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(id);
    put(task + "/stat", taskStatLine(id, name, 0, priority, policy));
    put(task + "/status", "Name:\t" + name + "\nUid:\t108\t108\t108\t108\n");
    put(task + "/schedstat", fixture(schedstat));
    put(task + "/sched", fixture(sched));
  }

  TuningState read(std::optional<pid_t> player) {
    const ThreadCpus cpusOf = [this](pid_t thread) -> std::optional<Cpus> {
      const auto found = cpus_.find(thread);
      return found == cpus_.end() ? std::nullopt : std::optional(found->second);
    };
    return readMachineTuning(machine(), playerLookup(), player, cpusOf, 0);
  }
};

}  // namespace

// A q35 machine whose full-speed DAC sits behind a UHCI companion, as it was
// captured, after a start: every USB line but one steered, the player's
// threads on CPU 3, its output thread under FIFO.
TEST_F(ReadTuningTest, WhatCheckJudgesIsReadFromTheMachinesFiles) {
  put("/proc/interrupts", fixture("proc-interrupts-q35-uhci-dac.txt"));
  for (const char* irq : {"16", "17", "19"})
    put(std::string("/proc/irq/") + irq + "/smp_affinity", "4\n");
  put("/proc/irq/18/smp_affinity", "f\n");
  put("/proc/irq/16/effective_affinity_list", "2\n");
  // The DAC on bus 2, whose root hub sits under the companion's device.
  const std::string companion = "/sys/devices/pci0000:00/0000:00:1d.0";
  fs::create_directories(path(companion + "/usb2"));
  put(companion + "/irq", "16\n");
  fs::create_directories(path("/sys/bus/usb/devices"));
  fs::create_symlink("../../../devices/pci0000:00/0000:00:1d.0/usb2",
                     path("/sys/bus/usb/devices/usb2"));
  put("/proc/asound/card0/id", "Audio\n");
  put("/proc/asound/card0/usbbus", "002/002\n");
  thread(311, 314, "output", 45, SCHED_FIFO, "proc-task-schedstat-fifo-output-thread.txt",
         "proc-task-sched-fifo-output-thread.txt");
  thread(311, 312, "decode", 0, SCHED_RR, "proc-task-schedstat.txt",
         "proc-task-sched-no-schedstats.txt");
  thread(311, 311, "squeezelite", 0, SCHED_RR, "proc-task-schedstat.txt",
         "proc-task-sched-no-schedstats.txt");
  cpus_ = {{311, {3}}, {314, {3}}};
  put(kNetworkSettingsPath, "ip=DHCP\n");
  put(kPlayerRecordPath, "");

  const TuningState state = read(311);
  EXPECT_TRUE(state.interruptsReadable);
  std::vector<std::string> lines;
  for (const UsbInterrupt& line : state.usbInterrupts)
    lines.push_back(line.number + " " + line.device + " mask " + line.mask);
  EXPECT_EQ(lines,
            (std::vector<std::string>{"16 uhci_hcd:usb2 mask 4", "17 uhci_hcd:usb3 mask 4",
                                      "18 uhci_hcd:usb4 mask f", "19 ehci_hcd:usb1 mask 4"}));
  ASSERT_EQ(state.usbInterrupts.size(), 4u);
  const UsbInterrupt& dac = state.usbInterrupts[0];
  EXPECT_EQ(dac.cpus, Cpus{2});
  EXPECT_EQ(dac.effective, Cpus{2});
  EXPECT_EQ(dac.counts, (std::vector<unsigned long long>{0, 0, 0, 301}));
  EXPECT_EQ(dac.dacCards, std::vector<std::string>{"Audio"});
  EXPECT_EQ(state.usbInterrupts[3].effective, std::nullopt);
  EXPECT_TRUE(state.usbInterrupts[3].dacCards.empty());
  EXPECT_EQ(state.usbInterrupts[2].cpus, (Cpus{0, 1, 2, 3}));

  EXPECT_EQ(state.account.uid, 108u);
  EXPECT_EQ(state.player, std::optional<pid_t>(311));
  // The main thread first, then the others in the order of their ids.
  ASSERT_EQ(state.playerThreads.size(), 3u);
  const PlayerThread& main = state.playerThreads[0];
  const PlayerThread& decode = state.playerThreads[1];
  const PlayerThread& output = state.playerThreads[2];
  EXPECT_EQ(main.id, 311);
  EXPECT_EQ(main.name, "squeezelite");
  EXPECT_EQ(main.cpus, Cpus{3});
  EXPECT_EQ(main.policy, SCHED_RR);
  EXPECT_EQ(main.users, (TaskUsers{108, 108}));
  EXPECT_EQ(main.waitedNs, 64576u);
  EXPECT_EQ(main.longestWaitNs, std::nullopt);
  EXPECT_EQ(decode.id, 312);
  EXPECT_EQ(decode.cpus, std::nullopt);
  EXPECT_EQ(output.id, 314);
  EXPECT_EQ(output.policy, SCHED_FIFO);
  EXPECT_EQ(output.priority, 45);
  EXPECT_EQ(output.waitedNs, 1091111u);
  EXPECT_EQ(output.longestWaitNs, 11653681805ull);  // wait_max 11653.681805 ms

  // The settings files as the machine names them, not as the tree does.
  ASSERT_EQ(state.settingsFiles.size(), 2u);
  EXPECT_EQ(state.settingsFiles[0].path, kNetworkSettingsPath);
  EXPECT_TRUE(state.settingsFiles[0].exists);
  EXPECT_EQ(state.settingsFiles[1].path, kPlayerSettingsPath);
  EXPECT_FALSE(state.settingsFiles[1].exists);
  EXPECT_TRUE(state.supervision.has_value());
}

// A machine that shows nothing: what cannot be read stays unknown, and a
// player that ended meanwhile has no threads.
TEST_F(ReadTuningTest, WhatTheMachineDoesNotShowStaysUnknown) {
  const TuningState state = read(311);
  EXPECT_FALSE(state.interruptsReadable);
  EXPECT_TRUE(state.usbInterrupts.empty());
  EXPECT_TRUE(state.usbIrqThreads.empty());
  EXPECT_TRUE(state.playerThreads.empty());
  ASSERT_EQ(state.settingsFiles.size(), 2u);
  EXPECT_FALSE(state.settingsFiles[0].exists);
  EXPECT_FALSE(state.settingsFiles[1].exists);
  EXPECT_FALSE(state.supervision.has_value());
}
