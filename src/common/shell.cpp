#include "common/shell.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace {

// The child shell shares our stdout; anything still buffered must reach the
// console before whatever the command prints.
void flushConsole() {
  std::cout.flush();
  std::fflush(nullptr);
}

}  // namespace

void runShell(const std::string& command) {
  flushConsole();
  // No caller acts on a command's status: each stage checks the effect it
  // needs (a file, a process) instead.
  [[maybe_unused]] const int status = std::system(command.c_str());
}

std::string shellOutput(const std::string& command) {
  flushConsole();
  // "e": the pipe's descriptor is not inherited by later commands.
  FILE* pipe = ::popen(command.c_str(), "re");
  if (pipe == nullptr)
    return {};
  std::string output;
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
    output.append(chunk, got);
  (void)::pclose(pipe);
  return output;
}
