// SPDX-License-Identifier: MIT
#include "util/text.h"

#include <gtest/gtest.h>

TEST(PrintableTextTest, ControlCharactersOfEveryKindBecomeAQuestionMark) {
  // A hex escape takes in every hex digit that follows it, so literals are split where the next
  // character is one: unsplit, \x7f and b would be read as the single escape \x7fb, which does not
  // fit a char.
  const struct {
    const char* name;
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain", "hw:CARD=DAC,DEV=0 - USB DAC", "hw:CARD=DAC,DEV=0 - USB DAC"},
      {"escape and bell", "a\x1b[2Jb\x07", "a?[2Jb?"},
      {"tab, carriage return, line feed", "a\tb\rc\n", "a?b?c?"},
      {"DEL",
       "a\x7f"
       "b",
       "a?b"},
      {"C1 CSI in UTF-8",
       "a\xc2\x9b"
       "2J",
       "a?2J"},
      {"C1 first and last in UTF-8", "\xc2\x80\xc2\x9f", "??"},
      {"raw CSI",
       "a\x9b"
       "2J",
       "a?2J"},
      {"raw 80 and 9F", "\x80\x9f", "??"},
      {"no-break space stays",
       "a\xc2\xa0"
       "b",
       "a\xc2\xa0"
       "b"},
      {"Japanese stays", "\xe3\x82\xaa\xe3\x83\xbc\xe3\x83\x87\xe3\x82\xa3\xe3\x82\xaa",
       "\xe3\x82\xaa\xe3\x83\xbc\xe3\x83\x87\xe3\x82\xa3\xe3\x82\xaa"},
      {"four-byte sequence stays", "\xf0\x9f\x8e\xb5", "\xf0\x9f\x8e\xb5"},
      {"cut sequence, then a raw CSI",
       "\xe3\x82"
       "A\x9b",
       "??A?"},
      {"overlong ESC", "\xc0\x9b", "??"},
      {"surrogate", "\xed\xa0\x80", "???"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", "????"},
      {"lead byte at the end", "ab\xe3", "ab?"},
      {"right-to-left override U+202E",
       "DAC \xe2\x80\xae"
       "lanif",
       "DAC ?lanif"},
      {"embeddings U+202A to U+202D and PDF U+202C",
       "\xe2\x80\xaa"
       "a\xe2\x80\xab"
       "b\xe2\x80\xac"
       "c\xe2\x80\xad",
       "?a?b?c?"},
      {"marks LRM U+200E and RLM U+200F",
       "a\xe2\x80\x8e"
       "b\xe2\x80\x8f",
       "a?b?"},
      {"Arabic letter mark U+061C",
       "a\xd8\x9c"
       "b",
       "a?b"},
      {"isolates U+2066 to U+2069", "\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9", "????"},
      {"neighbours of the direction controls stay",
       "\xd8\x9b\xd8\x9d\xe2\x80\x8d\xe2\x80\x90\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5"
       "\xe2\x81\xaa",
       "\xd8\x9b\xd8\x9d\xe2\x80\x8d\xe2\x80\x90\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5"
       "\xe2\x81\xaa"},
      {"Arabic and Hebrew letters stay", "\xd8\xb5\xd7\x90", "\xd8\xb5\xd7\x90"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(printableText(c.text), c.shown);
    // The two functions have to agree: hasUnprintable is true exactly for the texts that
    // printableText changes.
    EXPECT_EQ(hasUnprintable(c.text), c.text != c.shown);
  }
}

// Blanks inside the text stay, and text made only of these characters becomes empty. A line feed
// is not among them, so "\nline\n" comes back unchanged.
TEST(TrimmedTest, BlanksTabsAndCarriageReturnsGoFromBothEndsOnly) {
  const struct {
    const char* text;
    const char* trimmed;
  } cases[] = {
      {"", ""},
      {" \t\r ", ""},
      {"DHCP", "DHCP"},
      {"  Output = hw:0\r", "Output = hw:0"},
      {"\tkeyfile\t", "keyfile"},
      {"a \t b", "a \t b"},
      {"\nline\n", "\nline\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(trimmed(c.text), c.trimmed);
  }
}
