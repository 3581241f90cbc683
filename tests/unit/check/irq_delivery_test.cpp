// SPDX-License-Identifier: MIT
#include "check/irq_delivery.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "captures.h"
#include "check/check_judge.h"
#include "check/read_irq.h"
#include "interrupts/cpu_mask.h"
#include "interrupts/usb_host_lines.h"
#include "temp_dir.h"

namespace {

using Cpus = std::vector<int>;

// The USB host lines of a capture as --check reads them, with `mask` and
// `effective` as the capture gives them (or as its kernel leaves them after
// the start's write) and the growth from its first reading to its last; a
// capture of one reading stands for a window in which every count grew from
// nothing.
std::vector<UsbInterrupt> capturedLines(const std::string& name, const std::string& mask,
                                        const std::optional<Cpus>& effective) {
  const std::vector<std::string> readings = captureReadings(name);
  std::istringstream first(readings.front()), last(readings.back());
  std::vector<UsbInterruptLine> before = parseUsbInterruptLines(first);
  const std::vector<UsbInterruptLine> after = parseUsbInterruptLines(last);
  std::vector<UsbInterrupt> found;
  for (const UsbInterruptLine& line : after) {
    UsbInterrupt interrupt;
    interrupt.number = line.number;
    interrupt.device = line.device;
    interrupt.mask = mask;
    interrupt.cpus = parseCpuMask(mask);
    interrupt.effective = effective;
    interrupt.boardMayKeep = boardMayKeep(line.source);
    std::vector<unsigned long long> was;
    if (readings.size() > 1)
      for (const UsbInterruptLine& earlier : before)
        if (earlier.number == line.number)
          was = earlier.counts;
    interrupt.counts = readings.size() > 1 ? was : line.counts;
    interrupt.growth = countGrowth(was, line.counts);
    found.push_back(interrupt);
  }
  return found;
}

}  // namespace

// Each board's /proc/interrupts as owners posted it: which lines are the USB
// host controllers', and how each is judged from its mask, effective
// affinity and counts.
TEST(DeliveryTest, CapturedBoardsAreJudgedByWhereTheirLinesFire) {
  const std::optional<Cpus> notReported;
  const struct {
    const char* capture;
    const char* mask;
    std::optional<Cpus> effective;
    std::vector<std::string> verdicts;  // "number state phrase", one per USB line
  } cases[] = {
      // Raspberry Pi 4: the VL805's MSI arrives through the PCIe controller's
      // one parent interrupt; the kernel refuses its mask, which stays f.
      {"proc-interrupts-pi4-alpine-5.15-xhci-affinity-einval.txt",
       "f",
       notReported,
       {"46 board IRQ 46 kept by the board on CPU 0 (off the player's CPU 3)"}},
      {"proc-interrupts-pi4-alpine-5.15-eth0-steered.txt",
       "f",
       notReported,
       {"46 board IRQ 46 kept by the board on CPU 0 (off the player's CPU 3)"}},
      {"proc-interrupts-pi4-rpios-bookworm-6.6.51.txt",
       "f",
       notReported,
       {"30 board IRQ 30 kept by the board on CPU 0 (off the player's CPU 3)"}},
      {"proc-interrupts-pi4-ubuntu-5.4.114-rt57-preempt-rt.txt",
       "f",
       notReported,
       {"42 board IRQ 42 kept by the board on CPU 0 (off the player's CPU 3)"}},
      {"proc-interrupts-pi4-openwrt-irqbalance.txt",
       "f",
       notReported,
       {"39 board IRQ 39 kept by the board on CPU 0 (off the player's CPU 3)"}},
      // Raspberry Pi 5 under the Raspberry Pi kernel: the mask is taken, the
      // effective affinity stays empty, the counts stay on CPU 0.
      {"proc-interrupts-pi5-rp1-smp-affinity-list-write.txt",
       "4",
       Cpus{},
       {"132 undelivered IRQ 132 accepted but not delivered: it fired on CPU 0 (off the "
        "player's CPU 3)",
        "137 undelivered IRQ 137 accepted but not delivered: it fired on CPU 0 (off the "
        "player's CPU 3)"}},
      // The same board under a kernel that refuses the RP1's masks.
      {"proc-interrupts-pi5-rp1-smp-affinity-list-write.txt",
       "f",
       notReported,
       {"132 board IRQ 132 kept by the board on CPU 0 (off the player's CPU 3)",
        "137 board IRQ 137 kept by the board on CPU 0 (off the player's CPU 3)"}},
      // Raspberry Pi 5 through UEFI: a GIC line, steerable, not yet steered.
      {"proc-interrupts-pi5-fedora39-uefi-acpi-rpi5-uefi-3.txt",
       "f",
       Cpus{0},
       {"14 differs IRQ 14 on CPUs 0-3, not 2 only"}},
      // Raspberry Pi 3B+: the 64-bit Raspberry Pi kernel hands the line to
      // each CPU in turn; the 32-bit kernel keeps it on CPU 0.
      {"proc-interrupts-pi3bplus-rpios-arm64-armctrl-rotated.txt",
       "f",
       notReported,
       {"51 differs IRQ 51 kept by the board on CPUs 0-3, the player's CPU 3 among them",
        "74 differs IRQ 74 kept by the board on CPUs 0-3, the player's CPU 3 among them"}},
      {"proc-interrupts-pi3bplus-raspbian-4.19.71-rt24-v7-cpu0.txt",
       "f",
       notReported,
       {"33 board IRQ 33 kept by the board on CPU 0 (off the player's CPU 3)"}},
      // GIC boards: steerable; unsteered as captured, one on the player's CPU.
      {"proc-interrupts-mt7986-gl-mt6000-openwrt.txt",
       "f",
       Cpus{0},
       {"128 differs IRQ 128 on CPUs 0-3, not 2 only"}},
      {"proc-interrupts-nanopi-r2s-rk3328-openwrt-14205.txt",
       "8",
       Cpus{3},
       {"25 differs IRQ 25 on CPUs 3, not 2 only", "26 differs IRQ 26 on CPUs 3, not 2 only",
        "27 differs IRQ 27 on CPUs 3, not 2 only"}},
      // x86: an xHCI MSI steered to CPU 2 and firing there; another moved to
      // CPU 0 by its owner between two readings.
      {"proc-interrupts-x86-16cpu-usb-dac-xhci-msi-rtirq-12.txt",
       "4",
       Cpus{2},
       {"126 ok IRQ 126 on CPU 2"}},
      {"proc-interrupts-x86-core-i7-xhci-msi-steered-linux-can.txt",
       "1",
       Cpus{0},
       {"28 differs IRQ 28 on CPUs 0, not 2 only"}},
      // The same MSI with a mask of 4 that the counts do not follow.
      {"proc-interrupts-x86-core-i7-xhci-msi-steered-linux-can.txt",
       "4",
       Cpus{2},
       {"28 differs IRQ 28 accepted but not delivered: it fired on CPUs 0,2-3, the player's CPU 3 "
        "among them"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.capture) + " with mask " + c.mask);
    std::vector<std::string> verdicts;
    for (const UsbInterrupt& interrupt : capturedLines(c.capture, c.mask, c.effective)) {
      const DeliveryVerdict verdict = judgeDelivery(interrupt);
      verdicts.push_back(interrupt.number + " " + deliveryState(verdict) + " " +
                         deliveryPhraseForPlayer(interrupt, verdict));
      EXPECT_EQ(usbInterruptInPlace(interrupt), !deliveryDiffers(verdict));
    }
    EXPECT_EQ(verdicts, c.verdicts);
  }
}

// A steered line, by what its counts and effective affinity say.
TEST(DeliveryTest, ASteeredMaskIsJudgedByDelivery) {
  const struct {
    const char* what;
    std::vector<unsigned long long> growth;
    std::optional<Cpus> effective;
    const char* state;
    const char* phrase;
  } cases[] = {
      {"fired on CPU 2 only", {0, 0, 300, 0}, Cpus{2}, "ok", "IRQ 24 on CPU 2"},
      {"fired on CPU 2, effective affinity not reported",
       {0, 0, 3, 0},
       std::nullopt,
       "ok",
       "IRQ 24 on CPU 2"},
      {"fired on CPU 2 though the effective affinity is empty",
       {0, 0, 3, 0},
       Cpus{},
       "ok",
       "IRQ 24 on CPU 2"},
      {"idle", {0, 0, 0, 0}, Cpus{2}, "idle", "IRQ 24 idle"},
      {"idle, never read again", {}, std::nullopt, "idle", "IRQ 24 idle"},
      {"idle with an empty effective affinity",
       {0, 0, 0, 0},
       Cpus{},
       "undelivered",
       "IRQ 24 accepted but not delivered: effective affinity empty"},
      // x86: an MSI vector that never fired keeps the CPU it was reserved on.
      {"idle with the effective affinity on the player CPU",
       {0, 0, 0, 0},
       Cpus{3},
       "idle",
       "IRQ 24 idle"},
      {"fired on CPU 0",
       {40, 0, 0, 0},
       Cpus{2},
       "undelivered",
       "IRQ 24 accepted but not delivered: it fired on CPU 0 (off the player's CPU 3)"},
      {"fired on CPU 2 and the player CPU",
       {0, 0, 40, 2},
       Cpus{2},
       "differs",
       "IRQ 24 accepted but not delivered: it fired on CPUs 2-3, the player's CPU 3 among them"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UsbInterrupt interrupt;
    interrupt.number = "24";
    interrupt.mask = "4";
    interrupt.cpus = Cpus{2};
    interrupt.effective = c.effective;
    interrupt.growth = c.growth;
    const DeliveryVerdict verdict = judgeDelivery(interrupt);
    EXPECT_EQ(deliveryState(verdict), c.state);
    EXPECT_EQ(deliveryPhraseForPlayer(interrupt, verdict), c.phrase);
  }
}

TEST(DeliveryTest, TheFactsNameMaskEffectiveAffinityAndGrowth) {
  UsbInterrupt interrupt;
  interrupt.mask = "4";
  interrupt.cpus = Cpus{2};
  interrupt.growth = {1, 0, 980, 0};
  EXPECT_EQ(deliveryFacts(interrupt, 1000),
            "mask 4, effective affinity not reported, counted in 1 s on CPU 0 +1, CPU 2 +980");
  interrupt.effective = Cpus{};
  interrupt.growth = {0, 0};
  EXPECT_EQ(deliveryFacts(interrupt, 250),
            "mask 4, effective affinity empty, counted in 250 ms on no CPU");
  EXPECT_EQ(countGrowth({5, 9}, {7, 3, 4}), (std::vector<unsigned long long>{2, 0, 4}));
}

class DeliveryTreeTest : public TempDirTest {};

// --check's reading of a machine's tree: a Raspberry Pi 4's table beside a
// Raspberry Pi 5's line whose effective affinity is empty, and the xHCI's
// interrupt thread.
TEST_F(DeliveryTreeTest, TheTreesLinesAreReadWithTheirMasksEffectiveAffinitiesAndThreads) {
  namespace fs = std::filesystem;
  fs::create_directories(dir_ / "proc");
  std::ofstream(dir_ / "proc/interrupts")
      << numberedLines(
             captureReadings("proc-interrupts-pi4-alpine-5.15-xhci-affinity-einval.txt").at(0))
      << "131:  12  0  0  0  rp1_irq_chip  31 Edge      xhci-hcd:usb1\n";
  fs::create_directories(dir_ / "proc/irq/46");
  std::ofstream(dir_ / "proc/irq/46/smp_affinity") << "f\n";
  fs::create_directories(dir_ / "proc/irq/131");
  std::ofstream(dir_ / "proc/irq/131/smp_affinity") << "4\n";
  std::ofstream(dir_ / "proc/irq/131/effective_affinity_list") << "\n";
  fs::create_directories(dir_ / "proc/90");
  std::string stat = "90 (irq/46-xhci_hcd) S 2 0 0 0 -1 " + std::to_string(0x00200040);
  for (int field = 10; field <= 39; ++field)
    stat += " 0";
  std::ofstream(dir_ / "proc/90/stat") << stat << " 60 1 0 0\n";
  std::ofstream(dir_ / "proc/90/status") << "Cpus_allowed_list:\t2\n";

  bool readable = false;
  TuningState state;
  state.usbInterrupts = readUsbInterrupts(Machine{dir_.string()}, 0, readable);
  EXPECT_TRUE(readable);
  ASSERT_EQ(state.usbInterrupts.size(), 2u);
  const UsbInterrupt& pi4 = state.usbInterrupts[0];
  EXPECT_EQ(pi4.number, "46");
  EXPECT_EQ(pi4.mask, "f");
  EXPECT_TRUE(pi4.boardMayKeep);
  EXPECT_EQ(pi4.effective, std::nullopt);
  EXPECT_EQ(pi4.counts, (std::vector<unsigned long long>{668625, 0, 0, 0}));
  EXPECT_EQ(pi4.growth, (std::vector<unsigned long long>{0, 0, 0, 0}));
  EXPECT_EQ(deliveryPhraseForPlayer(pi4, judgeDelivery(pi4)),
            "IRQ 46 kept by the board on CPU 0 (off the player's CPU 3)");
  const UsbInterrupt& pi5 = state.usbInterrupts[1];
  EXPECT_EQ(pi5.effective, Cpus{});
  EXPECT_EQ(deliveryPhraseForPlayer(pi5, judgeDelivery(pi5)),
            "IRQ 131 accepted but not delivered: effective affinity empty");

  readUsbIrqThreads(Machine{dir_.string()}, state);
  ASSERT_EQ(state.usbIrqThreads.size(), 1u);
  EXPECT_EQ(state.usbIrqThreads[0].name, "irq/46-xhci_hcd");
  EXPECT_EQ(state.usbIrqThreads[0].priority, 60);
  EXPECT_EQ(state.usbIrqThreads[0].cpus, Cpus{2});
  EXPECT_EQ(state.otherIrqThreadPriority, 0);
}
