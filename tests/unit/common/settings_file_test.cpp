#include "common/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "temp_dir.h"

namespace fs = std::filesystem;

using SettingsFileTest = TempDirTest;

// Only a regular file is read; a FIFO nobody writes to, a device or a folder
// reads like a missing file, at once.
TEST_F(SettingsFileTest, OnlyARegularFileIsReadAndNothingElseIsWaitedOn) {
  std::ofstream(dir_ / "tone.conf") << "Priority=50\nServer=";
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir_ / "folder");
  const struct {
    std::string path;
    std::optional<std::string> text;
  } cases[] = {
      {(dir_ / "tone.conf").string(), "Priority=50\nServer="},
      {(dir_ / "fifo").string(), std::nullopt},
      {(dir_ / "folder").string(), std::nullopt},
      {"/dev/null", std::nullopt},
      {(dir_ / "missing").string(), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(readSettingsFile(c.path), c.text);
  }
}
