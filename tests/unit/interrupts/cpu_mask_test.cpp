// SPDX-License-Identifier: MIT
#include "interrupts/cpu_mask.h"

#include <gtest/gtest.h>

using Cpus = std::vector<int>;

TEST(CpuMaskTest, KernelMasksGiveTheirCpus) {
  const struct {
    const char* text;
    // std::nullopt means the text is refused, while an empty list is a valid mask that names no
    // CPU, so "0" and "" must give different results.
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
    SCOPED_TRACE(std::string("'") + c.text + "'");
    EXPECT_EQ(parseCpuMask(c.text), c.cpus);
  }
}

TEST(CpuMaskTest, ListsAndMasksAreWrittenAsTheKernelWritesThem) {
  const struct {
    Cpus cpus;
    const char* list;
    // Groups of 32 bits are joined by commas, the lowest group last. CPUs 0, 31 and 32 give
    // 80000001 for bits 0 and 31, and CPU 32 becomes bit 0 of the group before it, hence
    // "1,80000001".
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
    // Equality holds only because each row lists its CPUs in ascending order, the order in which
    // parseCpuMask returns them.
    EXPECT_EQ(parseCpuMask(c.mask), c.cpus);  // the round trip
  }
}
