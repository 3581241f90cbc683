#include "network/script_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class ScriptFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tonewell-script-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    script_ = dir_ / "static_network.sh";
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
  fs::path script_;
};

}  // namespace

TEST_F(ScriptFileTest, ReplacesAnEarlierFileAndIsForItsOwnerOnly) {
  std::ofstream(script_) << "an earlier, longer script that must not survive\n";
  fs::permissions(script_, fs::perms::all);
  ASSERT_TRUE(createScriptFile(script_, "#!/bin/sh\ntrue\n"));
  EXPECT_EQ(slurp(script_), "#!/bin/sh\ntrue\n");
  struct stat info {};
  ASSERT_EQ(lstat(script_.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 077, 0u);
}

TEST_F(ScriptFileTest, ALinkIsRemovedNotWrittenThrough) {
  const fs::path target = dir_ / "target";
  std::ofstream(target) << "precious\n";
  fs::create_symlink(target, script_);
  ASSERT_TRUE(createScriptFile(script_, "#!/bin/sh\n"));
  EXPECT_EQ(slurp(target), "precious\n");
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(script_)));
  EXPECT_EQ(slurp(script_), "#!/bin/sh\n");

  // A dangling link must not lead to a file being created at its target.
  const fs::path missing = dir_ / "missing";
  fs::remove(script_);
  fs::create_symlink(missing, script_);
  ASSERT_TRUE(createScriptFile(script_, "#!/bin/sh\n"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(missing)));
}

TEST_F(ScriptFileTest, FailsWhenThePathCannotBeFreed) {
  fs::create_directory(script_);
  EXPECT_FALSE(createScriptFile(script_, "#!/bin/sh\n"));
  EXPECT_TRUE(fs::is_directory(script_));
  EXPECT_FALSE(createScriptFile((dir_ / "no-such-folder" / "s.sh").string(), "#!/bin/sh\n"));
}
