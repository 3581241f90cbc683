// SPDX-License-Identifier: MIT
#include "interrupts/irq_affinity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>

#include "captures.h"
#include "interrupts/usb_host_lines.h"
#include "machine_tree.h"
#include "temp_dir.h"

// The mask read back has to name CPU 2 and no other: "4" passes with or without leading zero
// groups, but "c" (CPUs 2 and 3) fails although CPU 2 is in it and the write reported no error.
// Text that is no mask, such as "4; reboot", is called unreadable and is not repeated in the
// reason.
TEST(MaskAppliedTest, OnlyAMaskThatReadsTheUsbCpuAloneIsApplied) {
  const struct {
    const char* writeError;
    // A std::string and not a const char*, because one row holds four NUL bytes. As a C string
    // that row would end at its first byte and be the same as the empty one.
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
    // An empty writeError stands for a write that succeeded, which is a default Outcome. Any other
    // text becomes the reason of a failed one.
    const Outcome applied =
        maskApplied(writeError.empty() ? Outcome{} : failedBecause(writeError), c.readBack);
    // An applied mask is compared as "", so an empty reason in the table means that success is
    // expected.
    EXPECT_EQ(applied.done ? "" : applied.reason, c.reason);
  }
}

// Three endings are told apart. EINVAL and EIO are the board's refusal, and the counts then say
// where the interrupt is delivered. Any other write error, or a read-back that is not CPU 2 alone,
// is "not applied" with the mask that was read. A mask that was taken is then held against the
// effective affinity, where there is one.
TEST(SteeringOutcomeTest, ARefusalIsTheBoardsAndATakenMaskIsCheckedAgainstDelivery) {
  const struct {
    const char* what;
    Outcome write;
    const char* readBack;
    // std::nullopt means the kernel has no such file, which leaves the result at "applied". An
    // empty string means the file is there but names no CPU, which is reported as the board not
    // following. The text is a CPU list and not a mask: "2" here and "4" in readBack both mean CPU
    // 2.
    std::optional<std::string> effective;
    // One count for each CPU, by index, and those above zero are named in the outcome. {668625, 0,
    // 0, 0} gives "CPU 0", four counts above zero give "CPUs 0-3", and four zeros give "no CPU
    // yet".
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
    // The read-back is judged before the effective affinity. In the last row the effective list
    // "2" is just what was wanted, yet the mask "c" still makes the outcome "not applied".
    EXPECT_EQ(steeringOutcome(c.write, c.readBack, c.effective, c.counts), c.outcome);
  }
}

class SteeringTreeTest : public TempDirTest {};

// The steering on a machine's tree: a Raspberry Pi 5's table, whose chip
// takes the mask and leaves the effective affinity empty, beside a line whose
// kernel keeps no effective affinity.
TEST_F(SteeringTreeTest, ATreeIsSteeredAndItsEffectiveAffinityRead) {
  namespace fs = std::filesystem;
  // The added ehci line stands last in the table but comes first in the log below, because ehci
  // lines are taken before those of the other kinds.
  const std::string interrupts =
      numberedLines(captureReadings("proc-interrupts-pi5-rp1-smp-affinity-list-write.txt").at(0)) +
      " 200:  0  0  0  0  GICv2  99 Level     ehci_hcd:usb9\n";
  fs::create_directories(dir_ / "proc");
  // The unnamed stream is closed at the end of the statement, so the text is on disk before the
  // steering reads it.
  std::ofstream(dir_ / "proc/interrupts") << interrupts;
  for (const char* irq : {"132", "137", "200"}) {
    fs::create_directories(dir_ / "proc/irq" / irq);
    // Starting from "f" shows that the "4" found at the end was written by the steering.
    std::ofstream(dir_ / "proc/irq" / irq / "smp_affinity") << "f\n";
  }
  for (const char* irq : {"132", "137"})
    std::ofstream(dir_ / "proc/irq" / irq / "effective_affinity_list") << "\n";
  const DebugLog log{(dir_ / "debug.log").string(), true};
  setIrqUsbAffinity(log, Machine{dir_.string()});
  // The whole log is compared, which also fixes its order: every line found is logged before the
  // first mask's outcome, and both groups keep the same steering order.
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

namespace {

// Builds a whole machine from one interrupt table and steers it. boot() adds files but removes
// none, so a test that boots several machines in turn has to clear /proc before each of them.
class SteeringMachineTest : public MachineTreeTest {
 protected:
  // The machine of the interrupt table `table`: each numbered line with its
  // mask, every CPU's ("f"), as the kernel shows it at boot.
  void boot(const std::string& table) {
    put("/proc/interrupts", table);
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);)
      if (isInterruptNumber(interruptEntry(line)))
        put("/proc/irq/" + interruptEntry(line) + "/smp_affinity", "f\n");
  }

  // The log of a steering of the machine.
  std::string steer() {
    const std::string logPath = (dir_ / "debug.log").string();
    // Without this, a test that steers several times could find the lines of an earlier run in the
    // text returned here.
    std::filesystem::remove(logPath);
    setIrqUsbAffinity(DebugLog{logPath, true}, machine());
    return readFile(logPath);
  }

  // Gives the file's text as it stands, newline included, so callers compare with "4\n" or "f\n".
  std::string mask(const std::string& irq) const {
    return readFile(path("/proc/irq/" + irq + "/smp_affinity"));
  }
};

// A table as the kernel printed it (a fixture), or the first reading of an
// owner's capture.
std::string tableOf(const std::string& fixture) {
  // rfind with position 0 can match only at the start of the name, which makes it a prefix test.
  // "captures/x.txt" is read as the capture "x.txt", and a name without the prefix is taken from
  // the fixtures folder.
  if (fixture.rfind("captures/", 0) == 0)
    return captureReadings(fixture.substr(std::string("captures/").size())).at(0);
  return readFile(std::string(FIXTURES_DIR) + "/" + fixture);
}

}  // namespace

// Every USB host controller's line of a real machine's table is found, in
// steering order, and given the USB CPU's mask; every other line keeps its
// own.
TEST_F(SteeringMachineTest, EachRealTablesUsbHostLinesAndOnlyThoseAreSteered) {
  const struct {
    const char* fixture;
    std::vector<std::string> steered;  // in the order the start steers them
  } cases[] = {
      {"proc-interrupts-4cpu-usb.txt", {"11", "24", "25", "26", "27", "28"}},
      {"proc-interrupts-q35-uhci-dac.txt", {"19", "16", "17", "18"}},
      {"proc-interrupts-ohci-dac.txt", {"11"}},
      {"proc-interrupts-raspi3b-dwc2.txt", {"51"}},
      {"captures/proc-interrupts-pi4-ubuntu-5.4.114-rt57-preempt-rt.txt", {"42"}},
      {"captures/proc-interrupts-pi3bplus-rpios-arm64-armctrl-rotated.txt", {"51", "74"}},
      {"captures/proc-interrupts-nanopi-r2s-rk3328-openwrt-14205.txt", {"26", "25", "27"}},
      // ehci and ohci share line 80: it is steered once.
      {"captures/proc-interrupts-odroid-xu4-exynos5422-armbian-1018.txt", {"80", "150", "151"}},
      {"captures/proc-interrupts-bananapi-a20-mainline-5.0.5.txt", {"33", "38", "34", "32"}},
      {"captures/proc-interrupts-x86-16cpu-usb-dac-xhci-msi-rtirq-12.txt", {"126"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    // Mask files of the table before would otherwise stay beside those of this one, since boot()
    // only adds.
    std::filesystem::remove_all(path("/proc"));
    const std::string table = tableOf(c.fixture);
    boot(table);
    std::string found, applied;
    for (const std::string& irq : c.steered) {
      found += std::string(kFoundLine) + irq + "\n";
      applied += std::string(kAppliedLine) + irq + kApplied + "\n";
    }
    EXPECT_EQ(steer(), std::string(kInitLine) + "\n" + found + applied);
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);) {
      const std::string irq = interruptEntry(line);
      // Rows whose entry is no number got no mask file in boot(), so there is nothing to compare.
      if (!isInterruptNumber(irq))
        continue;
      const bool usb = std::find(c.steered.begin(), c.steered.end(), irq) != c.steered.end();
      // Each numbered line of the table is checked, not only the steered ones, so a mask written
      // to a foreign interrupt fails here and the message shows its table line.
      EXPECT_EQ(mask(irq), usb ? "4\n" : "f\n") << line;
    }
  }
}

// A mask that cannot be written is logged with the reason, and the start
// steers the other lines all the same; nothing is made where the kernel has
// no file.
TEST_F(SteeringMachineTest, AMaskThatCannotBeWrittenIsToldAndTheOthersStillSteered) {
  const struct {
    const char* what;
    // Called with the path of interrupt 16's mask after boot() has made it and before the steering
    // runs. The lambdas capture nothing, which is what lets them convert to this plain function
    // pointer.
    void (*spoil)(const std::filesystem::path& mask);
    const char* outcome;
  } cases[] = {
      {"an interrupt without a mask file",
       [](const std::filesystem::path& mask) { std::filesystem::remove(mask); },
       " not applied: No such file or directory; mask unreadable"},
      {"a folder in the mask's place",
       [](const std::filesystem::path& mask) {
         // boot() left a regular file under this name, and create_directory does not replace a
         // file.
         std::filesystem::remove(mask);
         std::filesystem::create_directory(mask);
       },
       " not applied: Is a directory; mask unreadable"},
      {"a link to nowhere in the mask's place",
       [](const std::filesystem::path& mask) {
         std::filesystem::remove(mask);
         // The relative target is looked up beside the link, so a write that followed the link and
         // created its target would leave /proc/irq/16/missing. The check at the end of the loop
         // looks for that file.
         std::filesystem::create_symlink("missing", mask);
       },
       " not applied: No such file or directory; mask unreadable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(path("/proc"));
    boot(tableOf("proc-interrupts-q35-uhci-dac.txt"));
    c.spoil(path("/proc/irq/16/smp_affinity"));
    const std::string log = steer();
    // Only the line of interrupt 16 is looked for. The newline at its end keeps a longer outcome
    // from matching.
    EXPECT_NE(log.find(std::string(kAppliedLine) + "16" + c.outcome + "\n"), std::string::npos)
        << log;
    // This table is steered in the order 19, 16, 17, 18. Interrupts 17 and 18 come after the
    // failed one, so their masks show that the run went on past it.
    for (const char* irq : {"17", "18", "19"}) {
      EXPECT_NE(log.find(std::string(kAppliedLine) + irq + kApplied + "\n"), std::string::npos)
          << irq;
      EXPECT_EQ(mask(irq), "4\n") << irq;
    }
    EXPECT_FALSE(std::filesystem::exists(path("/proc/irq/16/missing")));
  }
}

// An entry that is no interrupt number never becomes a path that root writes.
TEST_F(SteeringMachineTest, AnEntryThatIsNoNumberIsSkippedAndNothingWritten) {
  put("/proc/interrupts",
      " 19:  0  0  1  0  IO-APIC  19-fasteoi   ehci_hcd:usb1\n"
      "../../../victim:  0  0  0  0  IO-APIC  20-fasteoi   ehci_hcd:usb9\n");
  put("/proc/irq/19/smp_affinity", "f\n");
  EXPECT_EQ(steer(), std::string(kInitLine) + "\n" + kFoundLine + "19\n" + kFoundLine +
                         "../../../victim\n" + kAppliedLine + "19" + kApplied + "\n" +
                         kAppliedLine + "../../../victim" + kSkipped + "\n");
  // Three steps up from /proc/irq stop at the root on a real machine, which gives /victim, but
  // lead out of the test's tree here. Both places are therefore checked.
  EXPECT_FALSE(std::filesystem::exists(path("/victim")));
  EXPECT_FALSE(std::filesystem::exists(path("/proc/irq/../../../victim")));
}
