// SPDX-License-Identifier: MIT
// Measures a later start in the sandbox (static network, player settings
// file, stand-in player, the player CPU present as on the appliance): the
// median time from exec to exit less the one-second pause after the greeting,
// how much of it Tonewell itself spent on a CPU, the peak resident memory, and
// the size of the stripped binary. Each start is paired with a run of
// commands_only, which runs the same shell commands and the pause and nothing
// else, side by side (in turns, each first every other time); the median of
// the pairs' differences is what a start costs beyond its commands.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "player_cpu.h"
#include "sandbox.h"

namespace {

const int kRuns = 11;
const double kGreetingPause = 1.0;

long strippedSize() {
  const std::string copy = "/tmp/tonewell-bench-stripped";
  const std::string command = std::string("strip -o ") + copy + " " + TONEWELL_BINARY;
  if (std::system(command.c_str()) != 0)
    return -1;
  struct stat info {};
  const long size = stat(copy.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
  std::remove(copy.c_str());
  return size;
}

}  // namespace

// One measured run in a fresh sandbox: seconds, peak KiB, own CPU seconds.
struct Measured {
  double seconds = 0;
  long peak = 0;
  double cpu = 0;
  bool ok = false;
};

Measured measure(const std::string& program) {
  Sandbox box;
  box.write("config/network.conf",
            "IP=192.168.1.20\nNetmask=255.255.255.0\nBroadcast=192.168.1.255\n"
            "DefaultRoute=192.168.1.1\n");
  box.write("config/tone.conf", kDefaultPlayerFile);
  box.setInterrupts(readFixture("proc-interrupts-4cpu-usb.txt"));
  RunOptions options{.launcher = "/sandbox/measure /stub/measure.txt",
                     .binds = {{MEASURE_BINARY, "/sandbox/measure"}}};
  if (!program.empty()) {
    options.binds.push_back({program, "/sandbox/commands-only"});
    options.launcher += " /sandbox/commands-only #";
  }
  emulatePlayerCpu(options, true);
  const RunResult result = box.run(options);
  Measured m;
  std::istringstream(box.read("stub/measure.txt")) >> m.seconds >> m.peak >> m.cpu;
  m.ok = !result.timedOut && m.seconds >= kGreetingPause;
  if (!m.ok)
    std::cerr << (program.empty() ? "start" : "commands") << " failed: " << result.err << "\n";
  return m;
}

int main() {
  std::vector<double> beyondCommands;
  std::vector<double> overheads;
  std::vector<double> ownCpu;
  std::vector<long> peaks;
  std::vector<long> commandPeaks;
  for (int run = 0; run < kRuns; ++run) {
    Measured start, commands;
    if (run % 2 == 0) {
      start = measure("");
      commands = measure(COMMANDS_ONLY_BINARY);
    } else {
      commands = measure(COMMANDS_ONLY_BINARY);
      start = measure("");
    }
    if (!start.ok || !commands.ok)
      return 1;
    beyondCommands.push_back(start.seconds - commands.seconds);
    overheads.push_back(start.seconds - kGreetingPause);
    ownCpu.push_back(start.cpu);
    peaks.push_back(start.peak);
    commandPeaks.push_back(commands.peak);
  }
  std::sort(beyondCommands.begin(), beyondCommands.end());
  std::sort(overheads.begin(), overheads.end());
  std::sort(ownCpu.begin(), ownCpu.end());
  std::printf("later start, %d runs in the sandbox\n", kRuns);
  std::printf("  time beyond the 1 s pause: median %.1f ms (min %.1f, max %.1f)\n",
              overheads[kRuns / 2] * 1e3, overheads.front() * 1e3, overheads.back() * 1e3);
  std::printf(
      "  beyond its commands and the pause, pairs side by side: median %.1f ms "
      "(min %.1f, max %.1f)\n",
      beyondCommands[kRuns / 2] * 1e3, beyondCommands.front() * 1e3, beyondCommands.back() * 1e3);
  std::printf("  of which Tonewell on a CPU: median %.1f ms (the rest: the shell commands)\n",
              ownCpu[kRuns / 2] * 1e3);
  std::printf("  peak resident memory:      %.2f MiB\n",
              static_cast<double>(*std::max_element(peaks.begin(), peaks.end())) / 1024);
  // The commands-only program links the same libraries and looks the account
  // up as a start does, so the difference is what Tonewell's own work holds.
  std::printf("  beyond the commands' peak: %.2f MiB\n",
              static_cast<double>(*std::max_element(peaks.begin(), peaks.end()) -
                                  *std::max_element(commandPeaks.begin(), commandPeaks.end())) /
                  1024);
  std::printf("  stripped binary:           %ld bytes\n", strippedSize());
  return 0;
}
