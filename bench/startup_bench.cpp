// Measures a later start in the sandbox (static network, player settings
// file, stand-in player): the median time from exec to exit less the
// one-second pause after the greeting, how much of it Tonewell itself spent
// on a CPU (the rest is the shell commands it runs and waits for), the peak
// resident memory, and the size of the stripped binary.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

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

int main() {
  std::vector<double> overheads;
  std::vector<double> ownCpu;
  std::vector<long> peaks;
  for (int run = 0; run < kRuns; ++run) {
    Sandbox box;
    box.write("config/network.conf",
              "IP=192.168.1.20\nNetmask=255.255.255.0\nBroadcast=192.168.1.255\n"
              "DefaultRoute=192.168.1.1\n");
    box.write("config/tone.conf", kDefaultPlayerFile);
    box.setInterrupts(readFixture("proc-interrupts-4cpu-usb.txt"));
    const RunResult result = box.run({.launcher = "/sandbox/measure /stub/measure.txt",
                                      .binds = {{MEASURE_BINARY, "/sandbox/measure"}}});
    double seconds = 0;
    long peak = 0;
    double cpu = 0;
    std::istringstream(box.read("stub/measure.txt")) >> seconds >> peak >> cpu;
    if (result.timedOut || seconds < kGreetingPause) {
      std::cerr << "run " << run << " failed: " << result.err << "\n";
      return 1;
    }
    overheads.push_back(seconds - kGreetingPause);
    ownCpu.push_back(cpu);
    peaks.push_back(peak);
  }
  std::sort(overheads.begin(), overheads.end());
  std::sort(ownCpu.begin(), ownCpu.end());
  std::printf("later start, %d runs in the sandbox\n", kRuns);
  std::printf("  time beyond the 1 s pause: median %.1f ms (min %.1f, max %.1f)\n",
              overheads[kRuns / 2] * 1e3, overheads.front() * 1e3, overheads.back() * 1e3);
  std::printf("  of which Tonewell on a CPU: median %.1f ms (the rest: the shell commands)\n",
              ownCpu[kRuns / 2] * 1e3);
  std::printf("  peak resident memory:      %.2f MiB\n",
              static_cast<double>(*std::max_element(peaks.begin(), peaks.end())) / 1024);
  std::printf("  stripped binary:           %ld bytes\n", strippedSize());
  return 0;
}
