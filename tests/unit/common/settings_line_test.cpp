#include "common/settings_line.h"

#include <gtest/gtest.h>

#include <sstream>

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
