// SPDX-License-Identifier: MIT
#include "util/threads.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "util/decimal.h"

namespace {

// Enough for a player that is still starting its few threads; a process that
// keeps creating threads cannot hold the start-up up for ever.
const int kMaxPasses = 10;

}  // namespace

std::vector<pid_t> listThreads(pid_t pid, const Machine& machine) {
  std::vector<pid_t> threads;
  std::error_code error;
  std::filesystem::directory_iterator entry(onMachine(machine,
                                                      "/proc/" + std::to_string(pid) + "/task"),
                                            error);
  for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    if (const std::optional<int> id = parseLeadingInt(entry->path().filename().string()))
      threads.push_back(*id);
  }
  return threads;
}

void forEachOtherThread(pid_t pid, const std::function<void(pid_t)>& act) {
  std::vector<pid_t> seen = {pid};
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    bool foundNew = false;
    for (pid_t thread : listThreads(pid)) {
      if (std::find(seen.begin(), seen.end(), thread) != seen.end())
        continue;
      seen.push_back(thread);
      foundNew = true;
      act(thread);
    }
    if (!foundNew)
      return;
  }
}
