/*
 * Checks how the entry before an interrupt line's colon is cut out, tested for being a number and
 * put into a shell command, and what a captured listing yields.
 */
#include "tuning/irq_affinity.h"

#include <gtest/gtest.h>

#include <fstream>

TEST(InterruptEntryTest, TakesTextBeforeFirstColonWithoutBlanks) {
  const struct {
    const char* line;
    const char* entry;
  } cases[] = {
      {" 11:          0   IO-APIC  11-fasteoi   ehci_hcd:usb3", "11"},
      {"  24:  0  PCI-MSI 65536-edge      xhci_hcd", "24"},
      {"no colon at all ehci", "nocolonatallehci"},
      {"\t7 : x", "\t7"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Only spaces are removed, so the tab before the 7 stays; without a colon the whole text is
    // the entry.
    EXPECT_EQ(interruptEntry(c.line), c.entry);
  }
}

TEST(InterruptEntryTest, OnlyDigitRunsMayBecomeCommands) {
  EXPECT_TRUE(isInterruptNumber("11"));
  EXPECT_TRUE(isInterruptNumber("0"));
  // The tab entry is one that interruptEntry can return, so this check has to turn it down.
  for (const char* entry : {"", "nocolon", "1;reboot", "\t7", "-1", "1 2", "$(id)"}) {
    SCOPED_TRACE(entry);
    EXPECT_FALSE(isInterruptNumber(entry));
  }
  // The mask is hexadecimal: 4 has only bit 2 set, which is CPU 2.
  EXPECT_EQ(affinityCommand("16"), "echo 4 > /proc/irq/16/smp_affinity");
}

TEST(InterruptEntryTest, CapturedMachineGivesItsUsbInterruptsInOrder) {
  // What the two grep commands print for the captured machine's interrupts.
  std::ifstream usbLines(std::string(FIXTURES_DIR) + "/usb-interrupt-lines-4cpu.txt");
  ASSERT_TRUE(usbLines.is_open());
  EXPECT_EQ(readInterruptEntries(usbLines),
            (std::vector<std::string>{"11", "24", "25", "26", "27", "28"}));
}
