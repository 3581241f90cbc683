#include "common/settings_line.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(SettingLineTest, FirstKeyFoundInOrderTakesTextAfterFirstEquals) {
  const struct {
    const char* line;
    const char* expectedA;
    const char* expectedB;
  } cases[] = {
      {"Alpha=1", "1", "-"},
      {"Beta=2", "-", "2"},
      {"Beta=Alpha", "Alpha", "-"},   // both names: the earlier one wins
      {"x=y=z Beta", "-", "y=z Beta"},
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
