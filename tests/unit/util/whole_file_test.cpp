// SPDX-License-Identifier: MIT
#include "util/whole_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Exercises whole-file writing in the folder dir_: writeFileBeside puts content in a file next to
// the target, replaceFile gives that file the target's name, and removeUnfinishedWrites clears
// what is left when the second step never came. The entries() count covers everything directly in
// the folder, so a stray file is noticed whatever its name.
class WholeFileTest : public TempDirTest {
 protected:
  size_t entries() const {
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }
};

}  // namespace

TEST_F(WholeFileTest, ReplacesTheFileWithExactlyTheContentAndLeavesNothingElse) {
  const fs::path file = dir_ / "tone.conf";
  // The passes share one file, so the empty content has to replace the 8 bytes before it, and the
  // last pass writes 200001 bytes over an empty file.
  for (const std::string& content :
       {std::string("IP=DHCP\n"), std::string(), std::string(200000, 'x') + "\n"}) {
    SCOPED_TRACE(content.size());
    EXPECT_TRUE(writeWholeFile(file, content).done);
    EXPECT_EQ(readFile(file), content);
    EXPECT_EQ(entries(), 1u);
    // Exactly mode 0644 among the nine permission bits.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
  }
}

// A crash after the new content is written but before it takes the file's
// name leaves the old state for the next start: no file, or the old one.
TEST_F(WholeFileTest, StoppingBeforeTheRenameLeavesTheOldState) {
  const fs::path file = dir_ / "network.conf";
  const MadePath first = writeFileBeside(file, "IP=DHCP\n");
  ASSERT_TRUE(first.outcome.done);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(fs::path(first.path).parent_path(), dir_);
  EXPECT_EQ(readFile(first.path), "IP=DHCP\n");
  ASSERT_TRUE(replaceFile(first.path, file).done);
  EXPECT_FALSE(fs::exists(first.path));

  // No replaceFile follows this time, which stands for the stop, so the file must still hold the
  // first content.
  const MadePath second = writeFileBeside(file, "IP=10.0.0.2\n");
  ASSERT_TRUE(second.outcome.done);
  EXPECT_EQ(readFile(file), "IP=DHCP\n");
}

TEST_F(WholeFileTest, AFolderThatCannotTakeTheFileLeavesNothing) {
  EXPECT_FALSE(writeWholeFile(dir_ / "missing" / "tone.conf", "x\n").done);
  fs::create_directory(dir_ / "in-the-way");
  EXPECT_FALSE(writeWholeFile(dir_ / "in-the-way", "x\n").done);
  EXPECT_TRUE(fs::is_directory(dir_ / "in-the-way"));
  // The one entry is the directory made above: neither failed write left a file beside it or
  // created "missing".
  EXPECT_EQ(entries(), 1u);
}

// What a start killed between writing and renaming leaves goes at the next
// start; everything else in the folder stays, whatever its name or kind.
TEST_F(WholeFileTest, LeftoversOfAnInterruptedWriteAreRemovedAndNothingElse) {
  const fs::path file = dir_ / "network.conf";
  std::ofstream(file) << "IP=DHCP\n";
  std::vector<std::string> leftovers;
  for (int kill = 0; kill < 3; ++kill)
    leftovers.push_back(writeFileBeside(file, "IP=10.0.0.2\n").path);
  // Near misses of a leftover's name: an ending of three or seven characters, a hyphen in the
  // ending, another file's name, no leading dot, and a trailing tilde.
  const std::vector<std::string> kept = {
      ".network.conf.abc", ".network.conf.abcdefg", ".network.conf.ab-def",
      ".tone.conf.Ab12Cd", "network.conf.Ab12Cd",   ".network.conf.Ab12Cd~",
  };
  for (const std::string& name : kept)
    std::ofstream(dir_ / name) << "owner's\n";
  // The folder and the link have endings of six letters or digits, so it is their kind that must
  // keep them.
  fs::create_directory(dir_ / ".network.conf.Folder");
  fs::create_symlink(file, dir_ / ".network.conf.Link00");

  removeUnfinishedWrites(file);
  for (const std::string& leftover : leftovers)
    EXPECT_FALSE(fs::exists(leftover)) << leftover;
  EXPECT_EQ(readFile(file), "IP=DHCP\n");
  for (const std::string& name : kept)
    EXPECT_EQ(readFile(dir_ / name), "owner's\n") << name;
  EXPECT_TRUE(fs::is_directory(dir_ / ".network.conf.Folder"));
  EXPECT_TRUE(fs::is_symlink(dir_ / ".network.conf.Link00"));
  // The file itself, the six kept names, and the folder and link: nine entries.
  EXPECT_EQ(entries(), 1 + kept.size() + 2);
}
