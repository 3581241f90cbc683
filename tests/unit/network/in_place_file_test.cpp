// SPDX-License-Identifier: MIT
#include "network/in_place_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <optional>

#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

ino_t inodeOf(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

// The copies of the new texts go into a folder of their own, as a start
// keeps them in its settings folder.
class InPlaceFileTest : public TempDirTest {
 protected:
  std::string copies() {
    fs::create_directories(dir_ / "settings");
    return (dir_ / "settings").string();
  }
};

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
    const Outcome rewritten = rewriteInPlace(file, c.after, copies());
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
  EXPECT_FALSE(rewriteInPlace(dir_ / "link", "new\n", copies()).done);
  fs::create_hard_link(target, dir_ / "second");
  EXPECT_EQ(rewriteInPlace(dir_ / "second", "new\n", copies()).reason,
            "not a file of root's alone");
  fs::remove(dir_ / "second");
  fs::permissions(target, fs::perms::group_write, fs::perm_options::add);
  EXPECT_EQ(rewriteInPlace(target, "new\n", copies()).reason, "not a file of root's alone");
  EXPECT_EQ(readFile(target), "kept\n");
  EXPECT_EQ(rewriteInPlace(dir_ / "absent", "new\n", copies()).reason, "No such file or directory");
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
    _exit(rewriteInPlace(file, after, copies()).done ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  EXPECT_EQ(readFile(file), before);
}

// What a start does with the copy an interrupted rewrite left beside a file:
// only a copy of its own, and only where the file does not already hold it.
TEST(RewriteRecoveryTest, OnlyAFileThatDiffersIsFinishedFromItsOwnCopy) {
  const std::string next = "hostname\n# tonewell: static address of eth0\n# tonewell: end\n";
  const struct {
    const char* name;
    RewriteCopy copy;
    std::optional<std::string> file;
    RewriteRecovery expected;
  } cases[] = {
      {"no copy", {}, next, RewriteRecovery::nothing},
      {"no copy, no file", {}, std::nullopt, RewriteRecovery::nothing},
      {"a link or another account's file there", {true, false, {}}, next, RewriteRecovery::leave},
      {"the file holds the copy's text", {true, true, next}, next, RewriteRecovery::discard},
      {"the file is gone", {true, true, next}, std::nullopt, RewriteRecovery::discard},
      {"the file still holds the old text",
       {true, true, next},
       "hostname\n",
       RewriteRecovery::complete},
      {"the file holds a mix",
       {true, true, next},
       "hostname\n# tonewell: static ad\n",
       RewriteRecovery::complete},
      {"the new text is empty, the file is not",
       {true, true, ""},
       "hostname\n",
       RewriteRecovery::complete},
      {"both empty", {true, true, ""}, "", RewriteRecovery::discard},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rewriteRecovery(c.copy, c.file), c.expected);
  }
}

// A rewrite that completes leaves no copy behind; one interrupted after its
// copy was made (the file a mix of new and old) is finished at the next
// start, with the file's inode; a copy the file already holds is removed, and
// a link in its place is never followed.
TEST_F(InPlaceFileTest, AnInterruptedRewriteIsFinishedFromItsCopy) {
  const fs::path file = dir_ / "dhcpcd.conf";
  const fs::path copy = rewriteCopyPath(file, copies());
  const std::string owners = "hostname\nclientid\n";
  const std::string block = "# tonewell: static address of eth0\ninterface eth0\n# tonewell: end\n";
  std::ofstream(file) << owners + block + "persistent\n";
  ASSERT_TRUE(rewriteInPlace(file, owners + "persistent\n", copies()).done);
  EXPECT_FALSE(fs::exists(fs::symlink_status(copy)));

  const struct {
    const char* name;
    std::string file;
    bool linked;  // the copy's name is a link to `elsewhere`
    std::string after;
    RewriteRecovery recovery;
    bool copyLeft;
  } cases[] = {
      {"a mix: the new text written over the old, not yet cut", owners + "persistent\ntatic\n",
       false, owners + "persistent\n", RewriteRecovery::complete, false},
      {"the old text", owners + block + "persistent\n", false, owners + "persistent\n",
       RewriteRecovery::complete, false},
      {"already the new text", owners + "persistent\n", false, owners + "persistent\n",
       RewriteRecovery::discard, false},
      {"a link in the copy's place", owners + "persistent\ntatic\n", true,
       owners + "persistent\ntatic\n", RewriteRecovery::leave, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(file) << c.file;
    fs::remove(copy);
    if (c.linked) {
      std::ofstream(dir_ / "elsewhere") << owners + "persistent\n";
      fs::create_symlink(dir_ / "elsewhere", copy);
    } else {
      std::ofstream(copy) << owners + "persistent\n";
    }
    const ino_t inode = inodeOf(file);
    const FinishedRewrite finished = finishRewrite(file, copies());
    EXPECT_EQ(finished.recovery, c.recovery);
    EXPECT_TRUE(finished.outcome.done) << finished.outcome.reason;
    EXPECT_EQ(readFile(file), c.after);
    EXPECT_EQ(inodeOf(file), inode);
    EXPECT_EQ(fs::exists(fs::symlink_status(copy)), c.copyLeft);
  }
}
