// SPDX-License-Identifier: MIT
#include "network/script_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Checks that createScriptFile puts a new regular file, private to its owner, at the given path
// and reports the system's reason when it cannot. The fixture only works out the path; the tests
// first place an earlier file, a link or a directory there and then look at what the call left
// behind.
class ScriptFileTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    script_ = dir_ / "static_network.sh";
  }
  fs::path script_;
};

}  // namespace

TEST_F(ScriptFileTest, ReplacesAnEarlierFileAndIsForItsOwnerOnly) {
  std::ofstream(script_) << "an earlier, longer script that must not survive\n";
  // Opens the old file to everyone, so a call that kept its mode would fail the check below.
  fs::permissions(script_, fs::perms::all);
  ASSERT_TRUE(createScriptFile(script_, "#!/bin/sh\ntrue\n").done);
  EXPECT_EQ(readFile(script_), "#!/bin/sh\ntrue\n");
  struct stat info {};
  // lstat does not follow links, so a link left at the path could not pass for a regular file.
  ASSERT_EQ(lstat(script_.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  // The mask 077 covers the group's and others' bits.
  EXPECT_EQ(info.st_mode & 077, 0u);
}

TEST_F(ScriptFileTest, ALinkIsRemovedNotWrittenThrough) {
  const fs::path target = dir_ / "target";
  std::ofstream(target) << "precious\n";
  fs::create_symlink(target, script_);
  ASSERT_TRUE(createScriptFile(script_, "#!/bin/sh\n").done);
  EXPECT_EQ(readFile(target), "precious\n");
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(script_)));
  EXPECT_EQ(readFile(script_), "#!/bin/sh\n");

  // A dangling link must not lead to a file being created at its target.
  const fs::path missing = dir_ / "missing";
  // The call above left a regular file here, and create_symlink throws if the path is taken.
  fs::remove(script_);
  fs::create_symlink(missing, script_);
  ASSERT_TRUE(createScriptFile(script_, "#!/bin/sh\n").done);
  // symlink_status looks at the path itself, so even a link there would count.
  EXPECT_FALSE(fs::exists(fs::symlink_status(missing)));
}

TEST_F(ScriptFileTest, FailsWhenThePathCannotBeFreed) {
  fs::create_directory(script_);
  EXPECT_EQ(createScriptFile(script_, "#!/bin/sh\n").reason, "File exists");
  EXPECT_TRUE(fs::is_directory(script_));
  const Outcome missing =
      createScriptFile((dir_ / "no-such-folder" / "s.sh").string(), "#!/bin/sh\n");
  EXPECT_FALSE(missing.done);
  EXPECT_EQ(missing.reason, "No such file or directory");
}
