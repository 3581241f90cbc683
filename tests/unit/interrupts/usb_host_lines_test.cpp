// SPDX-License-Identifier: MIT
#include "interrupts/usb_host_lines.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "files.h"

namespace {

std::string fixture(const std::string& name) {
  return readFile(std::string(FIXTURES_DIR) + "/" + name);
}

// getline drops the newlines, and a final newline adds no empty last line, so the result compares
// directly with the lines from usbHostLines.
std::vector<std::string> linesOf(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

}  // namespace

// Spaces are removed throughout and not only at the ends, but a tab stays. Without a colon the
// whole line is the entry, so the result need not be a number.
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
    EXPECT_EQ(interruptEntry(c.line), c.entry);
  }
}

// interruptEntry passes on whatever stands before the colon, so isInterruptNumber has to be asked
// before an entry goes into a path or a command. It takes digits alone: an empty entry, a sign, a
// tab or an inner space is enough to refuse it.
TEST(InterruptEntryTest, OnlyDigitRunsMayBecomeCommands) {
  EXPECT_TRUE(isInterruptNumber("11"));
  EXPECT_TRUE(isInterruptNumber("0"));
  for (const char* entry : {"", "nocolon", "1;reboot", "\t7", "-1", "1 2", "$(id)"}) {
    SCOPED_TRACE(entry);
    EXPECT_FALSE(isInterruptNumber(entry));
  }
  EXPECT_EQ(affinityPath("16"), "/proc/irq/16/smp_affinity");
}

TEST(InterruptEntryTest, CapturedMachineGivesItsUsbInterruptsInOrder) {
  // What the two grep commands print for the captured machine's interrupts.
  std::ifstream usbLines(std::string(FIXTURES_DIR) + "/usb-interrupt-lines-4cpu.txt");
  ASSERT_TRUE(usbLines.is_open());
  // The entries come in the order of the lines given.
  EXPECT_EQ(usbHostEntries(usbLines),
            (std::vector<std::string>{"11", "24", "25", "26", "27", "28"}));
}

// The fixed order is ehci, xhci, ohci, uhci, dwc2, dwc_otg, musb. The first two kinds are picked
// independently, so a line naming both comes back twice; each later kind passes over lines already
// taken. With 16 (ehci, uhci), 17 (ohci, uhci) and 18 (uhci, xhci) the result is 16 as ehci, 18 as
// xhci and 17 as ohci, with nothing left for uhci.
TEST(UsbHostLinesTest, EhciThenXhciThenEachLaterKindInItsOrder) {
  const struct {
    const char* what;
    std::string interrupts;
    std::vector<std::string> entries;
  } cases[] = {
      {"the EHCI and xHCI machine: what grep ehci, then grep xhci print",
       fixture("proc-interrupts-4cpu-usb.txt"),
       {"11", "24", "25", "26", "27", "28"}},
      {"a DAC behind OHCI", fixture("proc-interrupts-ohci-dac.txt"), {"11"}},
      {"q35: EHCI first, then its UHCI companions",
       fixture("proc-interrupts-q35-uhci-dac.txt"),
       {"19", "16", "17", "18"}},
      {"Raspberry Pi 3: the dwc2 line shared with the controller's own name",
       fixture("proc-interrupts-raspi3b-dwc2.txt"),
       {"51"}},
      {"every kind once, in the fixed order whatever the numbers",
       " 1: 0 musb-hdrc.1.auto\n 2: 0 dwc_otg, dwc_otg_pcd, dwc_otg_hcd:usb1\n"
       " 3: 0 dwc2_hsotg:usb2\n 4: 0 uhci_hcd:usb3\n 5: 0 ohci_hcd:usb4\n 6: 0 xhci-hcd:usb5\n"
       " 7: 0 ehci-platform, ehci_hcd:usb6\n",
       {"7", "6", "5", "4", "3", "2", "1"}},
      {"a line naming ehci and xhci stands in both groups",
       " 41: 0 ehci_hcd:usb2, xhci_hcd\n  3: 0 xhci_hcd\n",
       {"41", "41", "3"}},
      {"a line taken by an earlier kind is not taken again",
       " 16: 0 ehci_hcd:usb1, uhci_hcd:usb2\n 17: 0 ohci_hcd:usb3, uhci_hcd:usb4\n"
       " 18: 0 uhci_hcd:usb5, xhci_hcd\n",
       {"16", "18", "17"}},
      {"other lines and near names are left alone",
       " 9: 0 acpi\n 10: 0 snd_hda_intel\n 12: 0 dwc3\n 13: 0 ohci1394\n",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::istringstream interrupts(c.interrupts);
    std::vector<std::string> entries;
    // Compared by entry only, to keep the table short. The lines' full text is checked once, after
    // the loop.
    for (const std::string& line : usbHostLines(interrupts))
      entries.push_back(interruptEntry(line));
    EXPECT_EQ(entries, c.entries);
  }
  // The lines themselves come unchanged.
  std::istringstream captured(fixture("proc-interrupts-4cpu-usb.txt"));
  // Spacing counts here: each line must equal, character for character, the one stored in the
  // second fixture.
  EXPECT_EQ(usbHostLines(captured), linesOf(fixture("usb-interrupt-lines-4cpu.txt")));
}

TEST(UsbInterruptLinesTest, CapturedMachineGivesEachControllerOnceInOrder) {
  std::ifstream fixture(std::string(FIXTURES_DIR) + "/proc-interrupts-4cpu-usb.txt");
  const std::vector<UsbInterruptLine> lines = parseUsbInterruptLines(fixture);
  // An ASSERT and not an EXPECT, because the indexing below would run past the end of a shorter
  // vector.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0].number, "11");
  EXPECT_EQ(lines[0].device, "ehci_hcd:usb3");
  EXPECT_EQ(lines[1].number, "24");
  EXPECT_EQ(lines[1].device, "xhci_hcd");
  EXPECT_EQ(lines[5].number, "28");
}

// A line has to have a number and also name a USB host controller. "xhci without a number" fails
// the first condition and the sound card on 17 the second, so two of the four lines remain.
TEST(UsbInterruptLinesTest, SharedNamelessAndForeignLinesAreHandled) {
  std::istringstream text(
      " 16:  1  2  IO-APIC 16-fasteoi   uhci_hcd:usb1, ehci_hcd:usb2, xhci_hcd\n"
      "xhci without a number\n"
      " 17:  0  0  IO-APIC 17-fasteoi   snd_hda_intel\n"
      " 45:  0  0  GICv3  78 Level     xhci-hcd:usb1\n");
  const std::vector<UsbInterruptLine> lines = parseUsbInterruptLines(text);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].number, "16");  // once, though it names both kinds
  EXPECT_EQ(lines[0].device, "uhci_hcd:usb1, ehci_hcd:usb2, xhci_hcd");
  // Counts are read until the first word that is no number: after "1  2" comes "IO-APIC", which
  // becomes the chip.
  EXPECT_EQ(lines[0].counts, (std::vector<unsigned long long>{1, 2}));
  EXPECT_EQ(lines[0].chip, "IO-APIC");
  EXPECT_EQ(lines[1].number, "45");
  EXPECT_EQ(lines[1].device, "xhci-hcd:usb1");
}

TEST(UsbInterruptLinesTest, EachControllerKindWithItsCountsAndChip) {
  const struct {
    const char* fixture;
    const char* number;
    const char* device;
    std::vector<unsigned long long> counts;
    const char* chip;
    // The text between the counts and the device, its inner blanks kept, whereas chip is only its
    // first word: "IO-APIC  11-fasteoi" against "IO-APIC". The device may itself hold blanks, as
    // in "3f980000.usb, dwc2_hsotg:usb1", so it is not simply the last word.
    const char* source;
  } cases[] = {
      {"proc-interrupts-ohci-dac.txt",
       "11",
       "ohci_hcd:usb1",
       {0, 0, 94, 0},
       "IO-APIC",
       "IO-APIC  11-fasteoi"},
      {"proc-interrupts-q35-uhci-dac.txt",
       "16",
       "uhci_hcd:usb2",
       {0, 0, 0, 301},
       "IO-APIC",
       "IO-APIC  16-fasteoi"},
      {"proc-interrupts-raspi3b-dwc2.txt",
       "51",
       "3f980000.usb, dwc2_hsotg:usb1",
       {1500, 0, 0, 0},
       "ARMCTRL-level",
       "ARMCTRL-level  41 Edge"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    std::ifstream fixture(std::string(FIXTURES_DIR) + "/" + c.fixture);
    const std::vector<UsbInterruptLine> lines = parseUsbInterruptLines(fixture);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].number, c.number);
    EXPECT_EQ(lines[0].device, c.device);
    EXPECT_EQ(lines[0].counts, c.counts);
    EXPECT_EQ(lines[0].chip, c.chip);
    EXPECT_EQ(lines[0].source, c.source);
    // boardMayKeep is given the source and not the bare chip. Of these three machines it holds
    // only for the one whose source begins with ARMCTRL-level.
    EXPECT_EQ(boardMayKeep(lines[0].source), std::string(c.chip) == "ARMCTRL-level");
  }
  std::ifstream q35(std::string(FIXTURES_DIR) + "/proc-interrupts-q35-uhci-dac.txt");
  std::vector<std::string> numbers;
  for (const UsbInterruptLine& line : parseUsbInterruptLines(q35))
    numbers.push_back(line.number);
  // Unlike usbHostLines, which gives 19, 16, 17, 18 for this same fixture, parseUsbInterruptLines
  // does not sort by controller kind.
  EXPECT_EQ(numbers, (std::vector<std::string>{"16", "17", "18", "19"}));  // in /proc's order
  // The result holds the positions of the counts above zero: 301 and 7 stand at positions 2 and 3.
  EXPECT_EQ(firedOn({0, 0, 301, 7}), (std::vector<int>{2, 3}));
  EXPECT_EQ(firedOn({}), std::vector<int>{});
}

TEST(UsbInterruptLinesTest, ALineWithoutBlanksOrCountsHasNoSource) {
  std::istringstream text("45:musb-hdrc\n 46:7 ARMCTRL-level\txhci\n");
  const std::vector<UsbInterruptLine> lines = parseUsbInterruptLines(text);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].number, "45");
  EXPECT_EQ(lines[0].chip, "musb-hdrc");
  EXPECT_EQ(lines[0].source, "");
  EXPECT_EQ(lines[1].counts, std::vector<unsigned long long>{7});
  EXPECT_EQ(lines[1].source, "ARMCTRL-level");
}
