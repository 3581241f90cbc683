// SPDX-License-Identifier: MIT
#include "util/log_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "temp_dir.h"

namespace fs = std::filesystem;

using LogFolderTest = TempDirTest;

// Which paths lead to a folder no other account has a say over. Folders and
// links are made in the test's own folder, some given to another account
// (uid and gid 65534), which needs root.
TEST_F(LogFolderTest, OnlyAWayThatNoOtherAccountControlsIsTaken) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root to give folders and links away";
  // The mode is set by chmod because the umask would take bits away from a mode given at creation.
  // A failed ASSERT in here leaves only the lambda, not the test.
  const auto folder = [this](const char* name, mode_t mode, uid_t uid, gid_t gid) {
    const fs::path path = dir_ / name;
    fs::create_directory(path);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    ASSERT_EQ(chown(path.c_str(), uid, gid), 0);
  };
  folder("own", 0755, 0, 0);
  folder("sticky", 01777, 0, 0);
  folder("open", 0777, 0, 0);
  folder("group", 0775, 0, 65534);
  folder("rootgroup", 0775, 0, 0);
  folder("theirs", 0755, 65534, 65534);
  // Made by root, so a refusal of this path has to come from the folder above it, which belongs to
  // the other account.
  fs::create_directory(dir_ / "theirs" / "inner");
  fs::create_symlink("own", dir_ / "rootlink");
  fs::create_symlink(dir_ / "rootlink", dir_ / "chain");
  fs::create_symlink("own", dir_ / "theirlink");
  // Gives away the link itself; chown would follow it and hand over "own", which other cases need
  // to stay root's.
  ASSERT_EQ(lchown((dir_ / "theirlink").c_str(), 65534, 65534), 0);
  fs::create_symlink("loop", dir_ / "loop");
  std::ofstream(dir_ / "file") << "x\n";

  // Writing by others is accepted only with the sticky bit, as "sticky" against "open" shows, and
  // writing by the group only for root's group, as "rootgroup" against "group" shows. The last two
  // paths end without a file name for a log.
  const struct {
    std::string path;
    std::optional<std::string> folder;  // the folder reached; nothing: refused
  } cases[] = {
      {"own/d.log", "own"},
      {"sticky/d.log", "sticky"},
      {"rootgroup/d.log", "rootgroup"},
      {"rootlink/d.log", "own"},
      {"chain/d.log", "own"},
      {"own/../own/./d.log", "own"},
      {"open/d.log", std::nullopt},
      {"group/d.log", std::nullopt},
      {"theirs/d.log", std::nullopt},
      {"theirs/inner/d.log", std::nullopt},
      {"theirlink/d.log", std::nullopt},
      {"loop/d.log", std::nullopt},
      {"file/d.log", std::nullopt},
      {"missing/d.log", std::nullopt},
      {"own/", std::nullopt},
      {"own/..", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string name;
    const int fd = openLogFolder((dir_ / c.path).string(), name);
    ASSERT_EQ(fd >= 0, c.folder.has_value());
    if (fd >= 0) {
      struct stat opened {};
      ASSERT_EQ(fstat(fd, &opened), 0);
      struct stat expected {};
      ASSERT_EQ(stat((dir_ / *c.folder).c_str(), &expected), 0);
      // Comparing inodes shows that a path through links or ".." ended in the intended folder,
      // however it was spelled.
      EXPECT_EQ(opened.st_ino, expected.st_ino);
      EXPECT_EQ(name, "d.log");
      close(fd);
    }
  }
  std::string name;
  EXPECT_LT(openLogFolder("", name), 0);
}
