// SPDX-License-Identifier: MIT
#include "util/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "temp_dir.h"

namespace fs = std::filesystem;

using SettingsFileTest = TempDirTest;

// Only a regular file is read; a FIFO nobody writes to, a device or a folder
// is refused like a missing file, at once, each with its reason.
TEST_F(SettingsFileTest, OnlyARegularFileIsReadAndNothingElseIsWaitedOn) {
  std::ofstream(dir_ / "tone.conf") << "Priority=50\nServer=";
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir_ / "folder");
  const struct {
    std::string path;
    std::string text;
    std::string reason;  // "" when the file was read
  } cases[] = {
      {(dir_ / "tone.conf").string(), "Priority=50\nServer=", ""},
      {(dir_ / "fifo").string(), "", "not a regular file"},
      {(dir_ / "folder").string(), "", "not a regular file"},
      {"/dev/null", "", "not a regular file"},
      {(dir_ / "missing").string(), "", "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const FileText read = readSettingsFile(c.path);
    EXPECT_EQ(read.text, c.text);
    EXPECT_EQ(read.outcome.done, c.reason.empty());
    EXPECT_EQ(read.outcome.reason, c.reason);
  }
}
