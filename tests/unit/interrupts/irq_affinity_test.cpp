// SPDX-License-Identifier: MIT
#include "interrupts/irq_affinity.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "captures.h"
#include "temp_dir.h"

TEST(MaskAppliedTest, OnlyAMaskThatReadsTheUsbCpuAloneIsApplied) {
  const struct {
    const char* writeError;
    std::string readBack;
    const char* reason;
  } cases[] = {
      {"", "4", ""},
      {"", "00000000,00000004", ""},
      {"Input/output error", "f", "Input/output error; mask reads f"},
      {"Invalid argument", "3", "Invalid argument; mask reads 3"},
      {"", "f", "mask reads f"},
      {"", "c", "mask reads c"},
      {"Is a directory", "", "Is a directory; mask unreadable"},
      {"", "", "mask unreadable"},
      {"No space left on device", std::string(4, '\0'), "No space left on device; mask unreadable"},
      {"", "4; reboot", "mask unreadable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    const std::string writeError = c.writeError;
    const Outcome applied =
        maskApplied(writeError.empty() ? Outcome{} : failedBecause(writeError), c.readBack);
    EXPECT_EQ(applied.done ? "" : applied.reason, c.reason);
  }
}

TEST(SteeringOutcomeTest, ARefusalIsTheBoardsAndATakenMaskIsCheckedAgainstDelivery) {
  const struct {
    const char* what;
    Outcome write;
    const char* readBack;
    std::optional<std::string> effective;
    std::vector<unsigned long long> counts;
    const char* outcome;
  } cases[] = {
      {"Raspberry Pi 4: the PCIe controller's MSI chip refuses",
       failedWith(EINVAL),
       "f",
       std::nullopt,
       {668625, 0, 0, 0},
       " kept by the board (Invalid argument), counted on CPU 0"},
      {"a domain that cannot steer at all",
       failedWith(EIO),
       "f",
       std::nullopt,
       {0, 0, 0, 0},
       " kept by the board (Input/output error), counted on no CPU yet"},
      {"a board that hands the line to each CPU in turn",
       failedWith(EIO),
       "f",
       std::nullopt,
       {98197172, 100443173, 99321480, 101939170},
       " kept by the board (Input/output error), counted on CPUs 0-3"},
      {"taken, where the kernel keeps no effective affinity",
       {},
       "4",
       std::nullopt,
       {},
       " applied"},
      {"taken and delivered", {}, "4", "2", {5, 0, 0, 0}, " applied"},
      {"Raspberry Pi 5: taken, never said where",
       {},
       "4",
       "",
       {506719, 0, 0, 0},
       " applied; the board did not follow: effective affinity empty"},
      // x86 moves the line when it next fires.
      {"taken, the effective affinity not yet moved", {}, "4", "0", {}, " applied"},
      {"taken, an effective affinity that is no list",
       {},
       "4",
       "x",
       {},
       " applied; the board did not follow: effective affinity mask unreadable"},
      {"a machine without CPU 2",
       failedWith(EOVERFLOW),
       "3",
       std::nullopt,
       {},
       " not applied: Value too large for defined data type; mask reads 3"},
      {"a read-only file",
       failedWith(EROFS),
       "f",
       "0",
       {},
       " not applied: Read-only file system; mask reads f"},
      {"a short write",
       failedBecause(kShortWrite),
       "f",
       std::nullopt,
       {},
       " not applied: short write; mask reads f"},
      {"taken, another mask kept", {}, "c", "2", {}, " not applied: mask reads c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(steeringOutcome(c.write, c.readBack, c.effective, c.counts), c.outcome);
  }
}

class SteeringTreeTest : public TempDirTest {};

// The steering on a machine's tree: a Raspberry Pi 5's table, whose chip
// takes the mask and leaves the effective affinity empty, beside a line whose
// kernel keeps no effective affinity.
TEST_F(SteeringTreeTest, ATreeIsSteeredAndItsEffectiveAffinityRead) {
  namespace fs = std::filesystem;
  const std::string interrupts =
      numberedLines(captureReadings("proc-interrupts-pi5-rp1-smp-affinity-list-write.txt").at(0)) +
      " 200:  0  0  0  0  GICv2  99 Level     ehci_hcd:usb9\n";
  fs::create_directories(dir_ / "proc");
  std::ofstream(dir_ / "proc/interrupts") << interrupts;
  for (const char* irq : {"132", "137", "200"}) {
    fs::create_directories(dir_ / "proc/irq" / irq);
    std::ofstream(dir_ / "proc/irq" / irq / "smp_affinity") << "f\n";
  }
  for (const char* irq : {"132", "137"})
    std::ofstream(dir_ / "proc/irq" / irq / "effective_affinity_list") << "\n";
  const DebugLog log{(dir_ / "debug.log").string(), true};
  setIrqUsbAffinity(log, dir_.string());
  EXPECT_EQ(readFile(dir_ / "debug.log"),
            "#setIrqUsbAffinity# init\n"
            "#setIrqUsbAffinity# debug irqusb-->200\n"
            "#setIrqUsbAffinity# debug irqusb-->132\n"
            "#setIrqUsbAffinity# debug irqusb-->137\n"
            "#setIrqUsbAffinity# debug usbaffinity-->200 applied\n"
            "#setIrqUsbAffinity# debug usbaffinity-->132 applied; the board did not follow: "
            "effective affinity empty\n"
            "#setIrqUsbAffinity# debug usbaffinity-->137 applied; the board did not follow: "
            "effective affinity empty\n");
  for (const char* irq : {"132", "137", "200"})
    EXPECT_EQ(readFile(dir_ / "proc/irq" / irq / "smp_affinity"), "4\n") << irq;
}
