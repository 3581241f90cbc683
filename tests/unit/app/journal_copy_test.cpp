// SPDX-License-Identifier: MIT
#include "app/journal_copy.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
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

// A journal that stops reading (its stream's buffer full) costs the console
// one short wait, not the start: every line still reaches the console, and
// the copy takes lines again once the journal reads.
TEST(ConsoleCopyTest, AJournalThatDoesNotReadNeverHoldsTheConsoleUp) {
  int journal[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, journal), 0);
  const int small = 4096;
  ASSERT_EQ(setsockopt(journal[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
  std::stringstream console;
  const std::string line(200, 'x');
  const auto began = std::chrono::steady_clock::now();
  {
    ConsoleCopy copy(console.rdbuf(), journal[0]);
    std::ostream out(&copy);
    for (int i = 0; i < 500; ++i)
      out << line << std::endl;
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_EQ(console.str().size(), 500 * (line.size() + 1));
    // The journal reads again: the next line reaches it.
    char drain[65536];
    while (recv(journal[1], drain, sizeof drain, MSG_DONTWAIT) > 0) {
    }
    out << "Squeezelite started!" << std::endl;
  }
  close(journal[0]);
  std::string copied;
  char got[65536];
  for (ssize_t n; (n = recv(journal[1], got, sizeof got, 0)) > 0;)
    copied.append(got, static_cast<size_t>(n));
  close(journal[1]);
  // A line cut short by the stall was ended first: the next is whole.
  EXPECT_EQ(copied.substr(copied.find_first_not_of('\n')), "Squeezelite started!\n");
}
