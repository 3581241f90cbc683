// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "temp_dir.h"
#include "util/machine.h"

// A stat line of /proc/PID/stat (or /proc/PID/task/TID/stat) for thread
// `pid` named `name`, with the task flags, real-time priority and policy
// given, every other field 0.
inline std::string taskStatLine(int pid, const std::string& name, unsigned long long flags,
                                int priority, int policy) {
  std::string line = std::to_string(pid) + " (" + name + ") S 2 0 0 0 -1 " + std::to_string(flags);
  for (int field = 10; field <= 39; ++field)
    line += " 0";
  return line + " " + std::to_string(priority) + " " + std::to_string(policy) + " 0 0 0\n";
}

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
