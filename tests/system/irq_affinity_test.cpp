// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>

#include "captures.h"

#include "interrupts/irq_affinity.h"
#include "player_cpu.h"
#include "sandbox.h"

namespace {

// The debug lines this stage wrote, in order, without their tag.
std::vector<std::string> irqLines(const Sandbox& box) {
  // Lines of other stages are dropped here, so a comparison with this result says nothing about
  // what stood between them in the log.
  const std::string tag = kIrqTag;
  std::vector<std::string> result;
  for (const std::string& line : box.lines("tmp/d.log"))
    if (line.rfind(tag, 0) == 0)
      result.push_back(line.substr(tag.size()));
  return result;
}

// The caller owns the box and reads masks and log from it afterwards. Passing an empty args list
// gives a run without the debug log.
RunResult runWithInterrupts(Sandbox& box, const std::string& interrupts,
                            std::vector<std::string> args = {"-d", "/tmp/d.log"}) {
  box.prepareLaterStart();
  box.setInterrupts(interrupts);
  RunResult result = box.run({.args = args});
  // Not an ASSERT, which returns without a value and so cannot stand in a function that returns
  // one.
  EXPECT_FALSE(result.timedOut);
  return result;
}

// The irq rows of a --check report, each with its fields joined by one blank.
std::vector<std::string> irqRows(const std::string& report) {
  std::vector<std::string> rows;
  for (const std::string& line : splitLines(report)) {
    // Reading word by word drops leading blanks and column padding, so the expected rows do not
    // depend on how wide the report sets its columns.
    std::istringstream words(line);
    std::string row;
    for (std::string word; words >> word;)
      row += (row.empty() ? "" : " ") + word;
    // The blank after irq is part of the match, so a word that merely begins with those letters
    // does not count as a row.
    if (row.rfind("irq ", 0) == 0)
      rows.push_back(row);
  }
  return rows;
}

}  // namespace

TEST(IrqAffinityTest, CapturedMachineSteersEveryUsbInterruptToCpu2) {
  Sandbox box;
  runWithInterrupts(box, readFixture("proc-interrupts-4cpu-usb.txt"));
  for (const char* irq : {"11", "24", "25", "26", "27", "28"}) {
    SCOPED_TRACE(irq);
    // The mask is hexadecimal with one bit for each CPU: CPU 2 is 1 << 2, which is 4. The f below
    // is bits 0 to 3, all four CPUs, and shows a line left as it was.
    EXPECT_EQ(box.read(std::string("irq/") + irq + "/smp_affinity"), "4\n");
  }
  for (const char* irq : {"0", "1", "4", "8", "9", "12"}) {
    SCOPED_TRACE(irq);
    EXPECT_EQ(box.read(std::string("irq/") + irq + "/smp_affinity"), "f\n");
  }
  // All the lines found are logged before the first one is applied: the list is complete before
  // any mask is written.
  EXPECT_EQ(irqLines(box),
            (std::vector<std::string>{
                "init", "debug irqusb-->11", "debug irqusb-->24", "debug irqusb-->25",
                "debug irqusb-->26", "debug irqusb-->27", "debug irqusb-->28",
                "debug usbaffinity-->11 applied", "debug usbaffinity-->24 applied",
                "debug usbaffinity-->25 applied", "debug usbaffinity-->26 applied",
                "debug usbaffinity-->27 applied", "debug usbaffinity-->28 applied"}));
  // The stage's lines come straight after the first line of the log.
  EXPECT_EQ(box.lines("tmp/d.log").at(1), kInitLine);
  EXPECT_FALSE(box.exists("tmp/irqusb.out"));
}

TEST(IrqAffinityTest, EhciComesFirstAndASharedLineIsHandledTwice) {
  Sandbox box;
  // IRQ 3 stands first in the table but is xhci, so it comes after both ehci lines. IRQ 41 names
  // both kinds and is found in each pass: 40, 41 from ehci, then 3, 41 from xhci. Its second write
  // puts the same mask there again.
  runWithInterrupts(box,
                    "  3:  0  PCI-MSI  xhci_hcd\n"
                    " 40:  0  IO-APIC  ehci_hcd:usb1\n"
                    " 41:  0  IO-APIC  ehci_hcd:usb2, xhci_hcd\n");
  EXPECT_EQ(irqLines(box), (std::vector<std::string>{
                               "init", "debug irqusb-->40", "debug irqusb-->41", "debug irqusb-->3",
                               "debug irqusb-->41", "debug usbaffinity-->40 applied",
                               "debug usbaffinity-->41 applied", "debug usbaffinity-->3 applied",
                               "debug usbaffinity-->41 applied"}));
  for (const char* irq : {"3", "40", "41"})
    EXPECT_EQ(box.read(std::string("irq/") + irq + "/smp_affinity"), "4\n");
}

TEST(IrqAffinityTest, NoUsbLinesLeaveOnlyTheInitLine) {
  Sandbox box;
  // Neither the timer nor the i8042 line names a USB host controller, so nothing is found and IRQ
  // 0 keeps its mask of all four CPUs.
  runWithInterrupts(box, "  0:  82  IO-APIC  2-edge  timer\n  1:  0  IO-APIC  1-edge  i8042\n");
  EXPECT_EQ(irqLines(box), std::vector<std::string>{"init"});
  EXPECT_EQ(box.read("irq/0/smp_affinity"), "f\n");
  EXPECT_FALSE(box.exists("tmp/irqusb.out"));
}

TEST(IrqAffinityTest, AnEntryThatIsNoNumberIsSkippedNotRun) {
  Sandbox box;
  // An entry is the text before the colon with its blanks taken out, or the whole line where there
  // is no colon. The first two entries are therefore logged as found but skipped when masks are
  // applied, and the valid 11 after them must still be steered.
  runWithInterrupts(box,
                    "odd ehci line without colon\n"
                    "$(touch /tmp/pwned) ehci: x\n"
                    " 11:  0  IO-APIC  ehci_hcd:usb3\n");
  EXPECT_EQ(irqLines(box),
            (std::vector<std::string>{"init", "debug irqusb-->oddehcilinewithoutcolon",
                                      "debug irqusb-->$(touch/tmp/pwned)ehci", "debug irqusb-->11",
                                      "debug usbaffinity-->oddehcilinewithoutcolon skipped",
                                      "debug usbaffinity-->$(touch/tmp/pwned)ehci skipped",
                                      "debug usbaffinity-->11 applied"}));
  // This file would exist if the entry had reached a shell, which would have run the command in
  // it.
  EXPECT_FALSE(box.exists("tmp/pwned"));
  EXPECT_EQ(box.read("irq/11/smp_affinity"), "4\n");
}

TEST(IrqAffinityTest, WithoutDebuggingTheSameCommandsRunAndNothingIsLogged) {
  Sandbox box;
  // The empty list leaves out -d; the masks must come out the same as with it.
  runWithInterrupts(box, readFixture("proc-interrupts-4cpu-usb.txt"), {});
  EXPECT_EQ(box.read("irq/11/smp_affinity"), "4\n");
  EXPECT_EQ(box.read("irq/28/smp_affinity"), "4\n");
  EXPECT_FALSE(box.exists("tmp/d.log"));
  EXPECT_FALSE(box.exists("tmp/irqusb.out"));
}

// A start on each kind of USB host controller, on lines shared between kinds
// and on affinity files the kernel would refuse, then --check on the result
// with a tuned player.
TEST(IrqAffinityTest, EachControllerKindIsSteeredReadBackAndChecked) {
  // The heading for the tables written by hand below. Counts stand under their CPU, so 0 0 0 700
  // means that the line fired on CPU 3 only.
  const std::string fourCpus = "           CPU0       CPU1       CPU2       CPU3\n";
  const struct {
    const char* what;
    std::string interrupts;
    // The write fails with a read-only error and the mask still reads f, so the interrupt counts
    // decide: IRQ 51 firing on CPU 0 is reported as board and passes, while the same line with its
    // 700 counts on the player's CPU 3 is reported as differs.
    std::vector<std::string> readOnly;  // affinity files that refuse writes, reading f
    // Opening a folder for writing fails and it cannot be read as a mask either, so the row shows
    // question marks. With 19 and 17 as folders, 16 and 18 must still be applied.
    std::vector<std::string> folders;   // folders where the affinity file should be
    std::vector<std::pair<std::string, std::string>> masks;  // irq, what its file holds after
    // Found lines are grouped by controller kind, not by number. In the shared case ehci gives 16
    // and 20, xhci gives 20 again, ohci gives 17 and uhci gives 18; 16 and 17 also name uhci but
    // are not taken a second time.
    std::vector<std::string> debug;
    // After irq come the number, the CPUs and the mask, so irq 11 2 4 is IRQ 11 on CPU 2 with mask
    // 4. Rows are sorted by number, unlike the debug lines.
    std::vector<std::string> rows;
    // The last line of the report. Its opening words also decide which exit status is expected of
    // --check.
    std::string summary;
    // Unlike readOnly, the file itself is writable and the mask is what gets turned down; the
    // debug line then says kept by the board and names the CPU the counts point to.
    std::vector<std::string> refused;         // masks the kernel refuses (EINVAL)
    // Here the write succeeds and the mask reads 4, but the row says none for the CPU. Such a line
    // is left out of the count of steered interrupts, yet the tuning still passes. Cases that
    // leave out these last two lists get them empty.
    std::vector<std::string> emptyEffective;  // effective affinities that stay empty
  } cases[] = {
      {"a DAC behind OHCI",
       readFixture("proc-interrupts-ohci-dac.txt"),
       {},
       {},
       {{"11", "4\n"}, {"9", "f\n"}, {"12", "f\n"}},
       {"init", "debug irqusb-->11", "debug usbaffinity-->11 applied"},
       {"irq 11 2 4 - - - idle ohci_hcd:usb1"},
       "Tuning in place: 1 USB interrupt on CPU 2 only, 4 player threads on CPU 3 only and "
       "real-time."},
      {"q35: EHCI first, then its UHCI companions",
       readFixture("proc-interrupts-q35-uhci-dac.txt"),
       {},
       {},
       {{"16", "4\n"}, {"17", "4\n"}, {"18", "4\n"}, {"19", "4\n"}, {"12", "f\n"}},
       {"init", "debug irqusb-->19", "debug irqusb-->16", "debug irqusb-->17", "debug irqusb-->18",
        "debug usbaffinity-->19 applied", "debug usbaffinity-->16 applied",
        "debug usbaffinity-->17 applied", "debug usbaffinity-->18 applied"},
       {"irq 16 2 4 - - - idle uhci_hcd:usb2", "irq 17 2 4 - - - idle uhci_hcd:usb3",
        "irq 18 2 4 - - - idle uhci_hcd:usb4", "irq 19 2 4 - - - idle ehci_hcd:usb1"},
       "Tuning in place: 4 USB interrupts on CPU 2 only, 4 player threads on CPU 3 only and "
       "real-time."},
      {"Raspberry Pi 3: the board refuses the dwc2 line's mask; it fires on CPU 0",
       readFixture("proc-interrupts-raspi3b-dwc2.txt"),
       {"51"},
       {},
       {{"51", "f\n"}, {"2", "f\n"}},
       {"init", "debug irqusb-->51",
        "debug usbaffinity-->51 not applied: Read-only file system; mask reads f"},
       {"irq 51 0 f - - - board 3f980000.usb, dwc2_hsotg:usb1"},
       "Tuning in place: 0 USB interrupts on CPU 2 only, IRQ 51 kept by the board on CPU 0 "
       "(off the player's CPU 3), 4 player threads on CPU 3 only and real-time."},
      {"the same board with the line's counts on the player CPU",
       fourCpus + " 51:  0  0  0  700  ARMCTRL-level  41 Edge      3f980000.usb, dwc2_hsotg:usb1\n",
       {"51"},
       {},
       {{"51", "f\n"}},
       {"init", "debug irqusb-->51",
        "debug usbaffinity-->51 not applied: Read-only file system; mask reads f"},
       {"irq 51 3 f - - - differs 3f980000.usb, dwc2_hsotg:usb1"},
       "Tuning differs: IRQ 51 kept by the board on CPU 3, the player's CPU 3 among them."},
      {"shared lines: each taken once by its first kind, ehci and xhci both as before",
       fourCpus + " 16:  0  0  0  0  IO-APIC  16-fasteoi   ehci_hcd:usb1, uhci_hcd:usb2\n"
                  " 17:  0  0  0  0  IO-APIC  17-fasteoi   ohci_hcd:usb3, uhci_hcd:usb4\n"
                  " 18:  0  0  0  0  IO-APIC  18-fasteoi   uhci_hcd:usb5\n"
                  " 20:  0  0  0  0  IO-APIC  20-fasteoi   ehci_hcd:usb6, xhci_hcd\n",
       {},
       {},
       {{"16", "4\n"}, {"17", "4\n"}, {"18", "4\n"}, {"20", "4\n"}},
       {"init", "debug irqusb-->16", "debug irqusb-->20", "debug irqusb-->20", "debug irqusb-->17",
        "debug irqusb-->18", "debug usbaffinity-->16 applied", "debug usbaffinity-->20 applied",
        "debug usbaffinity-->20 applied", "debug usbaffinity-->17 applied",
        "debug usbaffinity-->18 applied"},
       {"irq 16 2 4 - - - idle ehci_hcd:usb1, uhci_hcd:usb2",
        "irq 17 2 4 - - - idle ohci_hcd:usb3, uhci_hcd:usb4", "irq 18 2 4 - - - idle uhci_hcd:usb5",
        "irq 20 2 4 - - - idle ehci_hcd:usb6, xhci_hcd"},
       "Tuning in place: 4 USB interrupts on CPU 2 only, 4 player threads on CPU 3 only and "
       "real-time."},
      {"a folder where an affinity file should be; the start goes on to the next line",
       readFixture("proc-interrupts-q35-uhci-dac.txt"),
       {},
       {"19", "17"},
       {{"16", "4\n"}, {"18", "4\n"}},
       {"init", "debug irqusb-->19", "debug irqusb-->16", "debug irqusb-->17", "debug irqusb-->18",
        "debug usbaffinity-->19 not applied: Is a directory; mask unreadable",
        "debug usbaffinity-->16 applied",
        "debug usbaffinity-->17 not applied: Is a directory; mask unreadable",
        "debug usbaffinity-->18 applied"},
       {"irq 16 2 4 - - - idle uhci_hcd:usb2", "irq 17 ? ? - - - unreadable uhci_hcd:usb3",
        "irq 18 2 4 - - - idle uhci_hcd:usb4", "irq 19 ? ? - - - unreadable ehci_hcd:usb1"},
       "Tuning differs: IRQ 17 has no readable CPU mask; IRQ 19 has no readable CPU mask."},
      {"Raspberry Pi 4: the PCIe controller refuses its MSI's mask",
       numberedLines(
           captureReadings("proc-interrupts-pi4-alpine-5.15-xhci-affinity-einval.txt")[0]),
       {},
       {},
       {{"46", "f\n"}},
       {"init", "debug irqusb-->46",
        "debug usbaffinity-->46 kept by the board (Invalid argument), counted on CPU 0"},
       {"irq 46 0 f - - - board xhci_hcd"},
       "Tuning in place: 0 USB interrupts on CPU 2 only, IRQ 46 kept by the board on CPU 0 (off "
       "the player's CPU 3), 4 player threads on CPU 3 only and real-time.",
       {"46"}},
      {"Raspberry Pi 5: the mask is taken, the effective affinity stays empty",
       numberedLines(captureReadings("proc-interrupts-pi5-rp1-smp-affinity-list-write.txt")[0]),
       {},
       {},
       {{"132", "4\n"}, {"137", "4\n"}, {"107", "f\n"}},
       {"init", "debug irqusb-->132", "debug irqusb-->137",
        "debug usbaffinity-->132 applied; the board did not follow: effective affinity empty",
        "debug usbaffinity-->137 applied; the board did not follow: effective affinity empty"},
       {"irq 132 none 4 - - - undelivered xhci-hcd:usb1",
        "irq 137 none 4 - - - undelivered xhci-hcd:usb3"},
       "Tuning in place: 0 USB interrupts on CPU 2 only, IRQ 132 accepted but not delivered: "
       "effective affinity empty, IRQ 137 accepted but not delivered: effective affinity empty, 4 "
       "player threads on CPU 3 only and real-time.",
       {},
       {"132", "137"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new box for each case, so that no mask or log carries over from the one before.
    Sandbox box;
    box.prepareLaterStart();
    box.setInterrupts(c.interrupts);
    // One file stands behind every read-only affinity file of the case, bound over each of them
    // below.
    box.write("board-mask", "f\n");
    // The check runs inside the same box after the start, so it sees the masks just written. The
    // echo has to follow it directly, or $? would hold the status of another command. The bound
    // player replaces the plain stub and supplies the four threads that the passing summaries
    // count.
    RunOptions options{
        .args = {"-d", "/tmp/d.log"},
        .after = "/sandbox/tonewell --check > /stub/check; echo $? > /stub/check.status\n",
        .binds = {{THREADED_PLAYER, "/sandbox/stubs/squeezelite"}}};
    for (const std::string& irq : c.readOnly)
      options.binds.push_back(
          {(box.dir() / "board-mask").string(), "/proc/irq/" + irq + "/smp_affinity"});
    for (const std::string& irq : c.folders) {
      // A folder cannot be made where a file of that name stands, so the file goes first.
      std::filesystem::remove(box.dir() / "irq" / irq / "smp_affinity");
      std::filesystem::create_directory(box.dir() / "irq" / irq / "smp_affinity");
    }
    for (const std::string& irq : c.emptyEffective)
      box.write("irq/" + irq + "/effective_affinity_list", "\n");
    emulatePlayerCpu(options, true);
    if (!c.refused.empty())
      refuseMasks(options, c.refused, EINVAL);
    const RunResult result = box.run(options);
    // Ends the whole test, not just this case; the checks after it let the remaining cases run.
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 0) << result.err;

    // Only the listed lines are compared. The folder case leaves 17 and 19 out, as there is no
    // file there to read.
    for (const auto& [irq, mask] : c.masks)
      EXPECT_EQ(box.read("irq/" + irq + "/smp_affinity"), mask) << "irq " << irq;
    EXPECT_EQ(irqLines(box), c.debug);
    const std::string report = box.read("stub/check");
    EXPECT_EQ(irqRows(report), c.rows) << report;
    EXPECT_EQ(splitLines(report).back(), c.summary);
    // A line kept by the board does not fail the check by itself: IRQ 51 on CPU 0 still gives 0,
    // and on the player's CPU 3 it gives 1.
    EXPECT_EQ(box.read("stub/check.status"),
              c.summary.rfind("Tuning in place", 0) == 0 ? "0\n" : "1\n");
  }
}
