// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "files.h"

// Base of unit-test fixtures that need files: a fresh folder for each test,
// removed with everything in it afterwards.
class TempDirTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tonewell-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;  // a test skipped before SetUp made no folder
    std::filesystem::remove_all(dir_, ignored);
  }

  std::filesystem::path dir_;
};
