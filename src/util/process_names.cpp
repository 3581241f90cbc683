// SPDX-License-Identifier: MIT
#include "util/process_names.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "util/decimal.h"
#include "util/read_text.h"

namespace fs = std::filesystem;

// Gathers the comm name of each numbered folder in a set, which sorts the names and drops
// duplicates, and processRuns searches that sorted list.
std::vector<std::string> runningProcessNames(const std::string& proc, const ProcessFilter& keep) {
  std::set<std::string> names;
  std::error_code error;
  // The error_code forms do not throw: a folder that cannot be opened or a failed increment ends
  // the loop, and the names found so far are returned.
  for (fs::directory_iterator it(proc, error), end; !error && it != end; it.increment(error)) {
    const std::string entry = it->path().filename().string();
    if (!isDecimalDigits(entry))
      continue;
    // A process that ended meanwhile has no name to read.
    const std::string name = firstLineOf((it->path() / "comm").string());
    if (!name.empty() && (!keep || keep(it->path().string(), name)))
      names.insert(name);
  }
  return {names.begin(), names.end()};
}

bool processRuns(const std::string& name, const std::string& proc) {
  const std::vector<std::string> names = runningProcessNames(proc);
  return std::binary_search(names.begin(), names.end(), name);
}
