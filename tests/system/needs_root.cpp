// SPDX-License-Identifier: MIT
// The system tests run the real program as root in a bubblewrap sandbox with
// a root of its own (binds over /etc, /proc and /sys, another account's
// processes and files planted through setpriv): none of it can be done by an
// ordinary account. Run as one (a package build, say), the run says why and
// ends with status 77, which ctest counts as skipped, before any case fails
// on what it cannot set up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

namespace {

// The status with which a run that cannot set its cases up ends (ctest's
// SKIP_RETURN_CODE in tests/CMakeLists.txt).
constexpr int kSkippedStatus = 77;

class NeedsRoot : public testing::Environment {
 public:
  void SetUp() override {
    if (geteuid() == 0)
      return;
    std::cerr << "skipped: the system tests need root: they run the program in a bubblewrap "
                 "sandbox of their own and plant another account's files and processes"
              << std::endl;
    std::_Exit(kSkippedStatus);
  }
};

const testing::Environment* const kNeedsRoot = testing::AddGlobalTestEnvironment(new NeedsRoot);

}  // namespace
