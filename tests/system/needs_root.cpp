// SPDX-License-Identifier: MIT
// The system tests run the real program as root in a bubblewrap sandbox with
// a root of its own (binds over /etc, /proc and /sys, another account's
// processes and files planted through setpriv): none of it can be done by an
// ordinary account. Run as one (a package build, say), every case is skipped
// with this reason instead of failing on what it cannot set up.
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

class NeedsRoot : public testing::Environment {
 public:
  void SetUp() override {
    if (geteuid() != 0)
      GTEST_SKIP() << "the system tests need root: they run the program in a bubblewrap "
                      "sandbox of their own and plant another account's files and processes";
  }
};

const testing::Environment* const kNeedsRoot = testing::AddGlobalTestEnvironment(new NeedsRoot);

}  // namespace
