// SPDX-License-Identifier: MIT
#include "util/machine.h"

ShellRun runOnMachine(const std::string& command, ErrorsTo errors, int seconds) {
  return runShellBounded(command + (errors == ErrorsTo::output ? " 2>&1" : " 2>/dev/null"),
                         seconds);
}

const Machine& thisMachine() {
  static const Machine machine;
  return machine;
}

std::string onMachine(const Machine& machine, const std::string& path) {
  // The root's own trailing slashes go, so that "/" + "/proc" is "/proc",
  // the very path the machine's own code would name.
  const size_t end = machine.root.find_last_not_of('/');
  return (end == std::string::npos ? std::string() : machine.root.substr(0, end + 1)) + path;
}
