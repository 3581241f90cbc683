/*
 * Checks that appendToFile adds its text and one line feed at the end of a file, creating the file
 * when needed. A path that can't be opened must cause neither output nor a new folder.
 */
#include "common/append.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "temp_dir.h"

namespace fs = std::filesystem;

using AppendTest = TempDirTest;

TEST_F(AppendTest, CreatesFileWithLineAndLineFeed) {
  appendToFile(dir_ / "new.conf", "IP=DHCP");
  EXPECT_EQ(readFile(dir_ / "new.conf"), "IP=DHCP\n");
}

TEST_F(AppendTest, KeepsExistingContentAndAddsInCallOrder) {
  std::ofstream(dir_ / "log") << "first\n";
  appendToFile(dir_ / "log", "second");
  // Even an empty text adds its line feed, which makes the blank line expected below.
  appendToFile(dir_ / "log", "");
  appendToFile(dir_ / "log", "two\nlines");
  EXPECT_EQ(readFile(dir_ / "log"), "first\nsecond\n\ntwo\nlines\n");
}

TEST_F(AppendTest, MissingDirectoryOrEmptyPathFailsSilently) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  appendToFile(dir_ / "missing" / "log", "line");
  appendToFile("", "line");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}
