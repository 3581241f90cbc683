// SPDX-License-Identifier: MIT
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "files.h"
#include "interrupts/usb_host_lines.h"

// The readings of /proc/interrupts in a capture that an owner posted: the
// lines after its marker line, one reading from each header line (the one
// naming CPU0) to the next, what stands before the first one (a prompt)
// with it. A capture of grep -n's output has each line
// prefixed with grep's own line number ("21:137: ..."); that prefix is left
// out, as it is no part of the kernel's table.
inline std::vector<std::string> captureReadings(const std::string& name) {
  std::istringstream lines(readFile(std::string(FIXTURES_DIR) + "/captures/" + name));
  std::vector<std::string> readings;
  bool captured = false;
  bool numbered = false;  // the reading at hand holds a numbered line
  for (std::string line; std::getline(lines, line);) {
    if (!captured) {
      captured = line.rfind("# ---- verbatim capture below", 0) == 0;
      continue;
    }
    const size_t colon = line.find(':');
    if (colon != std::string::npos && isInterruptNumber(interruptEntry(line)) &&
        isInterruptNumber(interruptEntry(line.substr(colon + 1))))
      line = line.substr(colon + 1);
    if (readings.empty() || (numbered && line.find("CPU0") != std::string::npos)) {
      readings.emplace_back();
      numbered = false;
    }
    numbered = numbered || isInterruptNumber(interruptEntry(line));
    readings.back() += line + "\n";
  }
  return readings;
}

// The lines of a reading that the kernel's table holds: its numbered lines,
// without the prompts and commands that the poster's session put around them.
inline std::string numberedLines(const std::string& reading) {
  std::istringstream lines(reading);
  std::string kept;
  for (std::string line; std::getline(lines, line);)
    if (isInterruptNumber(interruptEntry(line)))
      kept += line + "\n";
  return kept;
}
