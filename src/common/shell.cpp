#include "common/shell.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

void runShell(const std::string& command) {
  // The child shell shares our stdout; anything still buffered must reach the
  // console before whatever the command prints.
  std::cout.flush();
  std::fflush(nullptr);
  // No caller acts on a command's status: each stage checks the effect it
  // needs (a file, a process) instead.
  [[maybe_unused]] const int status = std::system(command.c_str());
}
