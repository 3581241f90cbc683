// SPDX-License-Identifier: MIT
#include "tuning/proc_text.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <fstream>
#include <sstream>

using Cpus = std::vector<int>;

// Each hex digit stands for four CPUs and each group after a comma for 32, so "1,00000000" is CPU
// 32. A line feed at the end is accepted, a blank in front is not. "0" is a valid mask without
// CPUs and differs from text that is no mask, which gives no value.
TEST(CpuMaskTest, KernelMasksGiveTheirCpus) {
  const struct {
    const char* text;
    std::optional<Cpus> cpus;
  } cases[] = {
      {"4", Cpus{2}},
      {"4\n", Cpus{2}},
      {"f", Cpus{0, 1, 2, 3}},
      {"08", Cpus{3}},
      {"00000000,00000004", Cpus{2}},
      {"1,00000000", Cpus{32}},
      {"A", Cpus{1, 3}},
      {"0", Cpus{}},
      {"", std::nullopt},
      {"\n", std::nullopt},
      {"g", std::nullopt},
      {"4,", std::nullopt},
      {",4", std::nullopt},
      {"123456789", std::nullopt},  // a group has eight digits at most
      {" 4", std::nullopt},
      {"0-3", std::nullopt},  // a list, not a mask
  };
  for (const auto& c : cases) {
    // The quotes make blanks and empty texts visible in a failure message.
    SCOPED_TRACE(std::string("'") + c.text + "'");
    EXPECT_EQ(parseCpuMask(c.text), c.cpus);
  }
}

// Neighbouring CPUs are joined with a dash, even if there are just two. CPUs 0, 1, 4, 6, 7 and 8
// add up to 1 + 2 + 16 + 64 + 128 + 256 = 467, hex 1d3. The first group of a mask has no leading
// zeros, but later ones are filled to eight digits: CPU 40 is bit 8 of the second group, hence
// "100,00000000".
TEST(CpuMaskTest, ListsAndMasksAreWrittenAsTheKernelWritesThem) {
  const struct {
    Cpus cpus;
    const char* list;
    const char* mask;
  } cases[] = {
      {{3}, "3", "8"},
      {{2}, "2", "4"},
      {{0, 1, 2, 3}, "0-3", "f"},
      {{0, 2, 3}, "0,2-3", "d"},
      {{0, 1, 4, 6, 7, 8}, "0-1,4,6-8", "1d3"},
      {{}, "none", "0"},
      {{40}, "40", "100,00000000"},
      {{0, 31, 32}, "0,31-32", "1,80000001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(formatCpuList(c.cpus), c.list);
    EXPECT_EQ(formatCpuMask(c.cpus), c.mask);
    EXPECT_EQ(parseCpuMask(c.mask), c.cpus);  // the round trip
  }
}

TEST(UsbInterruptLinesTest, CapturedMachineGivesEachControllerOnceInOrder) {
  std::ifstream fixture(std::string(FIXTURES_DIR) + "/proc-interrupts-4cpu-usb.txt");
  const std::vector<UsbInterruptLine> lines = parseUsbInterruptLines(fixture);
  // Asserted, not just expected, because the lines below index up to 5.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0].number, "11");
  EXPECT_EQ(lines[0].device, "ehci_hcd:usb3");
  EXPECT_EQ(lines[1].number, "24");
  EXPECT_EQ(lines[1].device, "xhci_hcd");
  EXPECT_EQ(lines[5].number, "28");
}

// A line needs a number and a USB controller's name to be taken, with the driver spelled with
// underscore or hyphen. The sample has no heading with the CPUs, so the counts end at the first
// word that is not a number; the 78 after the chip name is not one of them.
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
  EXPECT_EQ(lines[0].counts, (std::vector<unsigned long long>{1, 2}));
  EXPECT_EQ(lines[0].chip, "IO-APIC");
  EXPECT_EQ(lines[1].number, "45");
  EXPECT_EQ(lines[1].device, "xhci-hcd:usb1");
}

// The first USB line of each captured file is compared in full. Of the chips seen here,
// ARMCTRL-level alone is reported as routing its lines itself.
TEST(UsbInterruptLinesTest, EachControllerKindWithItsCountsAndChip) {
  const struct {
    const char* fixture;
    const char* number;
    const char* device;
    std::vector<unsigned long long> counts;
    const char* chip;
  } cases[] = {
      {"proc-interrupts-ohci-dac.txt", "11", "ohci_hcd:usb1", {0, 0, 94, 0}, "IO-APIC"},
      {"proc-interrupts-q35-uhci-dac.txt", "16", "uhci_hcd:usb2", {0, 0, 0, 301}, "IO-APIC"},
      {"proc-interrupts-raspi3b-dwc2.txt",
       "51",
       "3f980000.usb, dwc2_hsotg:usb1",
       {1500, 0, 0, 0},
       "ARMCTRL-level"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    std::ifstream fixture(std::string(FIXTURES_DIR) + "/" + c.fixture);
    const std::vector<UsbInterruptLine> lines = parseUsbInterruptLines(fixture);
    // Stops the test before lines[0] is used, for example when the fixture cannot be opened.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].number, c.number);
    EXPECT_EQ(lines[0].device, c.device);
    EXPECT_EQ(lines[0].counts, c.counts);
    EXPECT_EQ(lines[0].chip, c.chip);
    EXPECT_EQ(chipRoutesItsLines(lines[0].chip), std::string(c.chip) == "ARMCTRL-level");
  }
  std::ifstream q35(std::string(FIXTURES_DIR) + "/proc-interrupts-q35-uhci-dac.txt");
  std::vector<std::string> numbers;
  for (const UsbInterruptLine& line : parseUsbInterruptLines(q35))
    numbers.push_back(line.number);
  EXPECT_EQ(numbers, (std::vector<std::string>{"16", "17", "18", "19"}));  // in /proc's order
  // The result holds the positions of the counts that are not zero: 301 stands at 2 and 7 at 3.
  EXPECT_EQ(firedOn({0, 0, 301, 7}), (std::vector<int>{2, 3}));
  EXPECT_EQ(firedOn({}), std::vector<int>{});
}

namespace {

// A stat line of a thread with the given name, real-time priority and policy.
std::string statLine(const std::string& name, const std::string& priority,
                     const std::string& policy) {
  // These are fields 1 to 9 of a stat line. The loop adds 10 to 39 as zeros, which puts the
  // priority at field 40 and the policy at 41, where the kernel writes them; eleven more complete
  // the 52. A field added or lost here would shift both.
  std::string line = "812 (" + name + ") S 1 812 812 0 -1 4194624";
  for (int field = 10; field <= 39; ++field)
    line += " 0";
  return line + " " + priority + " " + policy + " 0 0 0 0 0 0 0 0 0 0 0";
}

}  // namespace

// The name may itself hold brackets and blanks, so it reaches from the first opening bracket to
// the last closing one: "812 (a) (b c) S" gives "a) (b c". An empty name is valid, but a priority
// that is no number, a negative policy or a line cut short gives no value.
TEST(TaskStatTest, NamePriorityAndPolicyAreRead) {
  const struct {
    std::string line;
    std::optional<TaskStat> stat;
  } cases[] = {
      {statLine("squeezelite", "45", "2"), TaskStat{"squeezelite", SCHED_RR, 45}},
      {statLine("output", "10", "1"), TaskStat{"output", SCHED_FIFO, 10}},
      {statLine("a) (b c", "0", "0"), TaskStat{"a) (b c", SCHED_OTHER, 0}},
      {statLine("", "0", "0"), TaskStat{"", SCHED_OTHER, 0}},
      {statLine("x", "high", "2"), std::nullopt},
      {statLine("x", "45", "-2"), std::nullopt},
      {"812 (squeezelite) S 1 812", std::nullopt},
      {"812 squeezelite S", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::optional<TaskStat> stat = parseTaskStat(c.line);
    // Asserted first, because the comparisons below read both values.
    ASSERT_EQ(stat.has_value(), c.stat.has_value());
    if (stat) {
      EXPECT_EQ(stat->name, c.stat->name);
      EXPECT_EQ(stat->policy, c.stat->policy);
      EXPECT_EQ(stat->priority, c.stat->priority);
    }
  }
}

TEST(PolicyNameTest, NamesAsChrtShowsThem) {
  EXPECT_EQ(policyName(SCHED_OTHER), "OTHER");
  EXPECT_EQ(policyName(SCHED_FIFO), "FIFO");
  EXPECT_EQ(policyName(SCHED_RR), "RR");
  EXPECT_EQ(policyName(SCHED_IDLE), "IDLE");
  // A policy without a known name is shown as its number, so the table still has something to
  // print.
  EXPECT_EQ(policyName(42), "42");
}

// The Uid line lists real, effective, saved and filesystem user, and the first two are taken, so
// 65534 followed by 0 gives a pair that differs. With one number there is no effective user and
// therefore no value. The Gid line has the same form and must not be used in its place.
TEST(StatusUsersTest, RealAndEffectiveUserOfTheUidLine) {
  const struct {
    std::string status;
    std::optional<TaskUsers> users;
  } cases[] = {
      {"Name:\tsqueezelite\nUmask:\t0022\nState:\tS (sleeping)\nTgid:\t812\nPid:\t812\n"
       "PPid:\t1\nTracerPid:\t0\nUid:\t107\t107\t107\t107\nGid:\t29\t29\t29\t29\n",
       TaskUsers{107, 107}},
      {"Uid:\t65534\t0\t0\t0\n", TaskUsers{65534, 0}},
      {"Name:\tx\nGid:\t0\t0\t0\t0\n", std::nullopt},
      {"Uid:\t107\n", std::nullopt},
      {"Uid:\tabc\t0\t0\t0\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    EXPECT_EQ(parseStatusUsers(c.status), c.users);
  }
}
