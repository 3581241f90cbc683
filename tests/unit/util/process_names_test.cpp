// SPDX-License-Identifier: MIT
#include "util/process_names.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "interrupts/irqbalance.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

class ProcessNamesTest : public TempDirTest {
 protected:
  // The temporary stream closes at the end of the statement, so the text is in the file before any
  // reader looks.
  void put(const std::string& relative, const std::string& text) {
    fs::create_directories((dir_ / relative).parent_path());
    std::ofstream(dir_ / relative) << text;
  }
};

}  // namespace

// Here the test's folder stands in for /proc itself. The two NetworkManager processes give one
// name, the names come back sorted and without their line feed, and "self" and "irq" are passed
// over because their names are not numbers.
TEST_F(ProcessNamesTest, NamesOfTheNumberedFoldersOnly) {
  put("1/comm", "systemd\n");
  put("402/comm", "irqbalance\n");
  put("977/comm", "NetworkManager\n");
  put("978/comm", "NetworkManager\n");
  put("self/comm", "reader\n");
  put("irq/27/smp_affinity", "4\n");
  fs::create_directories(dir_ / "1200");  // ended while being read: no comm
  EXPECT_EQ(runningProcessNames(dir_.string()),
            (std::vector<std::string>{"NetworkManager", "irqbalance", "systemd"}));
  EXPECT_TRUE(processRuns("irqbalance", dir_.string()));
  EXPECT_FALSE(processRuns("reader", dir_.string()));
  EXPECT_TRUE(runningProcessNames((dir_ / "missing").string()).empty());
}

TEST_F(ProcessNamesTest, IrqbalanceIsNamedOnlyWhenItRuns) {
  // Machine takes the root above proc, hence the "proc/" prefix that the test above does without.
  // The first call must print nothing, and adding process 77 is the only change before the second.
  put("proc/1/comm", "init\n");
  std::ostringstream quiet;
  warnOfIrqbalance(quiet, Machine{dir_.string()});
  EXPECT_EQ(quiet.str(), "");
  put("proc/77/comm", "irqbalance\n");
  std::ostringstream told;
  warnOfIrqbalance(told, Machine{dir_.string()});
  EXPECT_EQ(told.str(),
            "irqbalance is running: it moves the USB interrupts off CPU 2 again; disable it "
            "(systemctl disable --now irqbalance)\n");
}
