// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "common/machine.h"
#include "temp_dir.h"

// A machine for code that reads and writes the system, without root: a root
// folder of the test's own, its files named as on the machine.
class MachineTreeTest : public TempDirTest {
 protected:
  Machine machine() const { return Machine{dir_.string()}; }

  std::filesystem::path path(const std::string& onMachine) const {
    return dir_.string() + onMachine;
  }

  // Writes `text` as the machine's file `onMachine`, its folders made.
  void put(const std::string& onMachine, const std::string& text) const {
    std::filesystem::create_directories(path(onMachine).parent_path());
    std::ofstream(path(onMachine)) << text;
  }
};
