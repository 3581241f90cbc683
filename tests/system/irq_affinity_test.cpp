#include <gtest/gtest.h>

#include "sandbox.h"

namespace {

const std::string kTag = "#setIrqUsbAffinity# ";

// The debug lines this stage wrote, in order.
std::vector<std::string> irqLines(const Sandbox& box) {
  std::vector<std::string> result;
  for (const std::string& line : box.lines("tmp/d.log"))
    if (line.rfind(kTag, 0) == 0)
      result.push_back(line.substr(kTag.size()));
  return result;
}

RunResult runWithInterrupts(Sandbox& box, const std::string& interrupts,
                            std::vector<std::string> args = {"-d", "/tmp/d.log"}) {
  box.prepareLaterStart();
  box.setInterrupts(interrupts);
  RunResult result = box.run({.args = args});
  EXPECT_FALSE(result.timedOut);
  return result;
}

}  // namespace

TEST(IrqAffinityTest, CapturedMachineSteersEveryUsbInterruptToCpu2) {
  Sandbox box;
  runWithInterrupts(box, readFixture("proc-interrupts-4cpu-usb.txt"));
  for (const char* irq : {"11", "24", "25", "26", "27", "28"}) {
    SCOPED_TRACE(irq);
    EXPECT_EQ(box.read(std::string("irq/") + irq + "/smp_affinity"), "4\n");
  }
  for (const char* irq : {"0", "1", "4", "8", "9", "12"}) {
    SCOPED_TRACE(irq);
    EXPECT_EQ(box.read(std::string("irq/") + irq + "/smp_affinity"), "f\n");
  }
  EXPECT_EQ(irqLines(box),
            (std::vector<std::string>{
                "init", "debug irqusb-->11", "debug irqusb-->24", "debug irqusb-->25",
                "debug irqusb-->26", "debug irqusb-->27", "debug irqusb-->28",
                "debug usbaffinity-->11 applied", "debug usbaffinity-->24 applied",
                "debug usbaffinity-->25 applied", "debug usbaffinity-->26 applied",
                "debug usbaffinity-->27 applied", "debug usbaffinity-->28 applied"}));
  // The stage's lines come straight after the first line of the log.
  EXPECT_EQ(box.lines("tmp/d.log").at(1), kTag + "init");
  EXPECT_FALSE(box.exists("tmp/irqusb.out"));
}

TEST(IrqAffinityTest, EhciComesFirstAndASharedLineIsHandledTwice) {
  Sandbox box;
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
  runWithInterrupts(box, "  0:  82  IO-APIC  2-edge  timer\n  1:  0  IO-APIC  1-edge  i8042\n");
  EXPECT_EQ(irqLines(box), std::vector<std::string>{"init"});
  EXPECT_EQ(box.read("irq/0/smp_affinity"), "f\n");
  EXPECT_FALSE(box.exists("tmp/irqusb.out"));
}

TEST(IrqAffinityTest, AnEntryThatIsNoNumberIsSkippedNotRun) {
  Sandbox box;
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
  EXPECT_FALSE(box.exists("tmp/pwned"));
  EXPECT_EQ(box.read("irq/11/smp_affinity"), "4\n");
}

TEST(IrqAffinityTest, WithoutDebuggingTheSameCommandsRunAndNothingIsLogged) {
  Sandbox box;
  runWithInterrupts(box, readFixture("proc-interrupts-4cpu-usb.txt"), {});
  EXPECT_EQ(box.read("irq/11/smp_affinity"), "4\n");
  EXPECT_EQ(box.read("irq/28/smp_affinity"), "4\n");
  EXPECT_FALSE(box.exists("tmp/d.log"));
  EXPECT_FALSE(box.exists("tmp/irqusb.out"));
}
