// SPDX-License-Identifier: MIT
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

// A private folder for the settings files that the dialogues write, made once
// per fuzzing process. Never a device such as /dev/null: the files are
// replaced by renaming, which would replace the device itself.
inline const std::string& fuzzFolder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/tonewell-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
      abort();
    return std::string(pattern);
  }();
  static const bool removedAtExit = [] {
    return atexit([] {
             std::error_code ignored;
             std::filesystem::remove_all(fuzzFolder(), ignored);
           }) == 0;
  }();
  (void)removedAtExit;
  return folder;
}
