// SPDX-License-Identifier: MIT
#include "util/decimal.h"

#include <gtest/gtest.h>

// Reading stops at the first character after the digits, so "45abc" gives 45, but a sign must be
// directly followed by a digit. The limit applies to the value and not to the length: twenty-one
// digits that amount to 12 pass, while 2147483648, one above the largest int, gives nothing. The
// smallest int is written as a subtraction because 2147483648 does not fit an int literal.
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

// Both bounds are inclusive: 1 and 99 pass for the range 1 to 99, 0 and 100 do not.
TEST(ParseWholeNumberTest, DigitsAloneWithinTheRange) {
  const unsigned long long kMax = ~0ULL;
  const struct {
    const char* text;
    unsigned long long low, high;
    std::optional<unsigned long long> expected;
  } cases[] = {
      {"45", 1, 99, 45},
      {"1", 1, 99, 1},
      {"99", 1, 99, 99},
      {"007", 0, 10, 7},
      {"0", 0, kMax, 0},
      {"18446744073709551615", 0, kMax, kMax},
      {"0", 1, 99, std::nullopt},
      {"100", 1, 99, std::nullopt},
      {"18446744073709551616", 0, kMax, std::nullopt},
      {"99999999999999999999999999", 0, kMax, std::nullopt},
      {"", 0, kMax, std::nullopt},
      {"+5", 0, kMax, std::nullopt},
      {"-5", 0, kMax, std::nullopt},
      {" 5", 0, kMax, std::nullopt},
      {"5 ", 0, kMax, std::nullopt},
      {"5\n", 0, kMax, std::nullopt},
      {"4x", 0, kMax, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseWholeNumber(c.text, c.low, c.high), c.expected);
    // Digits are judged apart from the range, so "100" counts as digits even where 1 to 99 refuses
    // it. The empty text needs its own condition, because find_first_not_of finds nothing wrong in
    // it.
    EXPECT_EQ(isDecimalDigits(c.text),
              std::string(c.text).find_first_not_of("0123456789") == std::string::npos &&
                  *c.text != '\0');
  }
}
