// SPDX-License-Identifier: MIT
#include "app/first_key.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <istream>
#include <sstream>
#include <string>

namespace {

// Closes whatever is still open when a test ends; -1 marks an end as already closed, so a test
// that closes one itself must store -1 there to avoid a second close.
struct Pipe {
  int fds[2] = {-1, -1};
  // gtest's ASSERT macros return from the function and can't be used in a constructor, hence
  // EXPECT.
  Pipe() { EXPECT_EQ(pipe(fds), 0); }
  ~Pipe() {
    for (int fd : fds) {
      if (fd >= 0)
        close(fd);
    }
  }
};

}  // namespace

TEST(FirstKeyInputTest, NothingWithinTheWaitIsTheEndOfTheInput) {
  Pipe console;  // its writing end stays open: nobody types, nothing closes it
  FirstKeyInput input(console.fds[0], 200);
  std::istream in(&input);
  const auto start = std::chrono::steady_clock::now();
  std::string word;
  EXPECT_FALSE(in >> word);
  const auto waited = std::chrono::steady_clock::now() - start;
  // The wait is 200 ms; the bound leaves 10 ms of slack. The upper bound only catches a read that
  // hangs.
  EXPECT_GE(waited, std::chrono::milliseconds(190));
  EXPECT_LT(waited, std::chrono::seconds(5));
  EXPECT_TRUE(input.silent());
  // Later reads end at once, even when something comes.
  ASSERT_EQ(write(console.fds[1], "late\n", 5), 5);
  // The failed read left the stream's error flags set. Without clearing them getline would fail
  // without asking the buffer, and the check would prove nothing.
  in.clear();
  EXPECT_FALSE(std::getline(in, word));
}

TEST(FirstKeyInputTest, OnceAKeyCameTheAnswersAreWaitedForAsLongAsTheyTake) {
  Pipe console;
  FirstKeyInput input(console.fds[0], 200);
  std::istream in(&input);
  ASSERT_EQ(write(console.fds[1], "DHCP\n", 5), 5);
  std::string line;
  EXPECT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "DHCP");
  // Slower than the first wait: still read.
  const pid_t child = fork();
  if (child == 0) {
    // 400 ms is twice the first wait, so this answer arrives only if that limit no longer applies.
    usleep(400000);
    (void)!write(console.fds[1], "0\n", 2);
    // Leaves without running the test program's exit handlers or flushing its copied buffers in
    // the child.
    _exit(0);
  }
  EXPECT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "0");
  waitpid(child, nullptr, 0);
  EXPECT_FALSE(input.silent());
  // The child has been reaped, so this is the last writing end; closing it turns the next read
  // into an end of file instead of an endless wait.
  close(console.fds[1]);
  console.fds[1] = -1;
  EXPECT_FALSE(std::getline(in, line));
}

TEST(FirstKeyInputTest, TheConsoleLineStatesTheWaitItIsGiven) {
  EXPECT_NE(std::string(kNoKeyLine).find(std::to_string(kFirstKeySeconds / 60) + " minutes"),
            std::string::npos);
  // The division above drops a remainder, so only whole minutes keep the printed text exact.
  EXPECT_EQ(kFirstKeySeconds % 60, 0);
}

// A screen of 80 columns shows each of its lines whole, no word cut at the
// edge.
TEST(FirstKeyInputTest, TheConsoleLinesFitEightyColumns) {
  std::istringstream lines(kNoKeyLine);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    SCOPED_TRACE(line);
    EXPECT_LT(static_cast<int>(line.size()), kConsoleColumns);
    EXPECT_FALSE(line.empty());
    ++count;
  }
  EXPECT_GT(count, 1);
}
