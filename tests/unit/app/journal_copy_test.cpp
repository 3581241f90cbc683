// SPDX-License-Identifier: MIT
#include "app/journal_copy.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>
#include <sstream>

// The journal gets each line once it is whole, the console everything at once.
TEST(ConsoleCopyTest, TheConsoleGetsEverythingAndTheCopyWholeLines) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  std::stringstream console;
  {
    ConsoleCopy copy(console.rdbuf(), pipeFds[1]);
    std::ostream out(&copy);
    out << "Welcome to Tonewell!" << std::endl << "Enter the IP";
    out.flush();
    EXPECT_EQ(console.str(), "Welcome to Tonewell!\nEnter the IP");
    out << " address:\n" << 'x' << '\n';
  }
  close(pipeFds[1]);
  char got[256] = {};
  const ssize_t n = read(pipeFds[0], got, sizeof got - 1);
  close(pipeFds[0]);
  EXPECT_EQ(std::string(got, n > 0 ? static_cast<size_t>(n) : 0),
            "Welcome to Tonewell!\nEnter the IP address:\nx\n");
  EXPECT_EQ(console.str(), "Welcome to Tonewell!\nEnter the IP address:\nx\n");
}
