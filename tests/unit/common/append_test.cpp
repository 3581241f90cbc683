#include "common/append.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

class AppendTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "append-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  fs::path dir_;
};

TEST_F(AppendTest, CreatesFileWithLineAndLineFeed) {
  appendToFile(dir_ / "new.conf", "IP=DHCP");
  EXPECT_EQ(contents(dir_ / "new.conf"), "IP=DHCP\n");
}

TEST_F(AppendTest, KeepsExistingContentAndAddsInCallOrder) {
  std::ofstream(dir_ / "log") << "first\n";
  appendToFile(dir_ / "log", "second");
  appendToFile(dir_ / "log", "");
  appendToFile(dir_ / "log", "two\nlines");
  EXPECT_EQ(contents(dir_ / "log"), "first\nsecond\n\ntwo\nlines\n");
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
