// SPDX-License-Identifier: MIT
#include "common/in_place_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>

#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

ino_t inodeOf(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

using InPlaceFileTest = TempDirTest;

// The same file, with its inode, ends holding exactly the new text: longer,
// shorter, changed in the middle, empty or the same.
TEST_F(InPlaceFileTest, TheFileHoldsExactlyTheNewText) {
  const fs::path file = dir_ / "dhcpcd.conf";
  const std::string owners = "hostname\nclientid\npersistent\n";
  const std::string block = "# tonewell: static address of eth0\ninterface eth0\n# tonewell: end\n";
  const struct {
    const char* name;
    std::string before;
    std::string after;
  } cases[] = {
      {"a block added", owners, owners + block},
      {"a block removed", owners + block, owners},
      {"a block changed", owners + block + "x\n", owners + "y\n" + block},
      {"the same", owners, owners},
      {"emptied", owners, ""},
      {"from empty", "", block},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(file) << c.before;
    const ino_t inode = inodeOf(file);
    const Outcome rewritten = rewriteInPlace(file, c.after);
    EXPECT_TRUE(rewritten.done) << rewritten.reason;
    EXPECT_EQ(readFile(file), c.after);
    EXPECT_EQ(inodeOf(file), inode);
  }
}

// A link is never followed, and a file that is not the caller's alone (one
// others may write, or with a second name) is left as it is.
TEST_F(InPlaceFileTest, OnlyAFileOfTheCallersAloneIsRewritten) {
  const fs::path target = dir_ / "elsewhere";
  std::ofstream(target) << "kept\n";
  fs::create_symlink(target, dir_ / "link");
  EXPECT_FALSE(rewriteInPlace(dir_ / "link", "new\n").done);
  fs::create_hard_link(target, dir_ / "second");
  EXPECT_EQ(rewriteInPlace(dir_ / "second", "new\n").reason, "not a file of root's alone");
  fs::remove(dir_ / "second");
  fs::permissions(target, fs::perms::group_write, fs::perm_options::add);
  EXPECT_EQ(rewriteInPlace(target, "new\n").reason, "not a file of root's alone");
  EXPECT_EQ(readFile(target), "kept\n");
  EXPECT_EQ(rewriteInPlace(dir_ / "absent", "new\n").reason, "No such file or directory");
  EXPECT_FALSE(fs::exists(dir_ / "absent"));
}

// A longer text that cannot be written whole (here a file size limit stops
// the write half-way, as a full disk or a quota would) leaves the old text,
// never half of the new one.
TEST_F(InPlaceFileTest, AWriteRefusedHalfWayLeavesTheOldText) {
  const fs::path file = dir_ / "dhcpcd.conf";
  const std::string before = "hostname\nclientid\n";
  const std::string after = before + std::string(3000, '#') + "\n";
  std::ofstream(file) << before;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit small{1024, 1024};
    (void)setrlimit(RLIMIT_FSIZE, &small);
    (void)signal(SIGXFSZ, SIG_IGN);
    _exit(rewriteInPlace(file, after).done ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  EXPECT_EQ(readFile(file), before);
}
