// SPDX-License-Identifier: MIT
#include "util/settings_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

TEST(SettingLineTest, FirstKeyFoundBeforeTheEqualsInOrderTakesTextAfterIt) {
  const struct {
    const char* line;
    const char* expectedA;
    const char* expectedB;
  } cases[] = {
      {"Alpha=1", "1", "-"},
      {"Beta=2", "-", "2"},
      {"BetaAlpha=5", "5", "-"},     // both names in the key: the earlier wins
      {"Beta=Alpha", "-", "Alpha"},  // a key's name in the value is only text
      {"Beta=-x Alpha=1", "-", "-x Alpha=1"},
      {"x=y=z Beta", "-", "-"},
      {"my Beta=6", "-", "6"},        // still a search within the key's side
      {"Beta", "-", "Beta"},          // no "=": the whole line
      {" Alpha = 3\r", " 3\r", "-"},  // nothing trimmed
      {"alpha=4", "-", "-"},          // case-sensitive
      {"", "-", "-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::string a = "-", b = "-";
    applySettingLine(c.line, {{"Alpha", &a}, {"Beta", &b}});
    EXPECT_EQ(a, c.expectedA);
    EXPECT_EQ(b, c.expectedB);
  }
}

TEST(SettingLineTest, LaterLineWinsAndLastLineNeedsNoLineFeed) {
  std::string a, b = "kept";
  std::istringstream in("Alpha=1\nnothing here\n\nAlpha=2");
  applySettingLines(in, {{"Alpha", &a}, {"Beta", &b}});
  EXPECT_EQ(a, "2");
  EXPECT_EQ(b, "kept");
}

TEST(SettingLineTest, SettingsTextReadsBackAsWritten) {
  std::string a = "Beta=x", b = "";
  const std::string text = settingsText({{"Alpha", &a}, {"Beta", &b}});
  EXPECT_EQ(text, "Alpha=Beta=x\nBeta=\n");
  std::string readA = "-", readB = "-";
  std::istringstream in(text);
  applySettingLines(in, {{"Alpha", &readA}, {"Beta", &readB}});
  EXPECT_EQ(readA, a);
  EXPECT_EQ(readB, b);
}

// A value is passed on as a C string, where a NUL byte would end it and
// everything after it. A line holding one is not used and its key is
// reported; a line that names no key is skipped as ever.
TEST(SettingLineTest, ALineHoldingANulByteIsNotUsedAndItsKeyIsReported) {
  using namespace std::string_literals;
  const struct {
    const char* name;
    std::string text;
    const char* expectedA;
    const char* expectedB;
    std::vector<std::string> unusable;
  } cases[] = {
      {"in the value", "Alpha=Kit\0chen\nBeta=2\n"s, "-", "2", {"Alpha"}},
      {"at the end of the value", "Alpha=1\0\n"s, "-", "-", {"Alpha"}},
      {"in the key's side", "Beta\0=2\n"s, "-", "-", {"Beta"}},
      {"earlier line stays", "Alpha=1\nAlpha=2\0\n"s, "1", "-", {"Alpha"}},
      {"later line still wins", "Alpha=1\0\nAlpha=2\n"s, "2", "-", {"Alpha"}},
      {"line naming no key", "Gamma=\0\n\0\nBeta=2"s, "-", "2", {}},
      {"two lines", "Beta=\0\nAlpha=\0x"s, "-", "-", {"Beta", "Alpha"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string a = "-", b = "-";
    std::istringstream in(c.text);
    EXPECT_EQ(applySettingLines(in, {{"Alpha", &a}, {"Beta", &b}}), c.unusable);
    EXPECT_EQ(a, c.expectedA);
    EXPECT_EQ(b, c.expectedB);
  }
  std::string a = "-";
  EXPECT_FALSE(applySettingLine("Alpha=1\0"s, {{"Alpha", &a}}));
  EXPECT_EQ(a, "-");
  EXPECT_EQ(lineNotUsedText("/tonewell/config/tone.conf", "PlayerName"),
            "Line not used in /tonewell/config/tone.conf: PlayerName holds a NUL byte.");
}
