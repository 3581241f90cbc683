// SPDX-License-Identifier: MIT
#include "common/decimal.h"

#include <gtest/gtest.h>

// Blanks and one sign may precede the digits, and reading stops at the first character that is no
// digit. No digit right after the sign, or a value outside int, gives nothing. Range is judged by
// value, not length: the long run of zeros ending in 12 is 12.
TEST(ParseLeadingIntTest, ReadsLeadingDecimalNumber) {
  const struct {
    const char* text;
    std::optional<int> expected;
  } cases[] = {
      {"45", 45},
      {"1234\n", 1234},
      {"  \t45", 45},
      {"45 extra text", 45},
      {"45abc", 45},
      {"+7", 7},
      {"-5", -5},
      {"0", 0},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"000000000000000000012", 12},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"abc", std::nullopt},
      {"-", std::nullopt},
      {"+ 5", std::nullopt},
      {"--5", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseLeadingInt(c.text), c.expected);
  }
}
