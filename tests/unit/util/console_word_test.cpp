// SPDX-License-Identifier: MIT
#include "util/console_word.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

// Reads `input` to its end; each read as "w:WORD", "l:WORD" (lastWord) or
// "empty".
std::vector<std::string> reads(const std::string& input) {
  std::istringstream in(input);
  std::vector<std::string> seen;
  std::string word;
  // Bounds the loop, so a reader that never reports the end fails the test instead of hanging it;
  // the longest case here needs six calls, the last one returning ended.
  for (int guard = 0; guard < 20; ++guard) {
    switch (readConsoleWord(in, word)) {
      case ConsoleWord::ended: return seen;
      case ConsoleWord::empty: seen.emplace_back("empty"); break;
      case ConsoleWord::word: seen.push_back("w:" + word); break;
      case ConsoleWord::lastWord: seen.push_back("l:" + word); break;
    }
  }
  ADD_FAILURE() << "no end";
  return seen;
}

}  // namespace

// Blanks without a line feed before the end of input give no answer, unlike a blank line. In "a
// b\t c \r\n" the c is already the last word, since only blanks and the carriage return follow it.
TEST(ConsoleWordTest, EachLineWithoutAWordIsOneEmptyAnswerAndWordsEndTheirLine) {
  const struct {
    const char* input;
    std::vector<std::string> seen;
  } cases[] = {
      {"", {}},
      {"\n", {"empty"}},
      {" \t\r\n\n", {"empty", "empty"}},
      {"a\nb\n", {"l:a", "l:b"}},
      {"a  b\t c \r\n\nd", {"w:a", "w:b", "l:c", "empty", "l:d"}},
      {"   ", {}},
      {"x", {"l:x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(reads(c.input), c.seen);
  }
}

TEST(ConsoleWordTest, DropRestOfLineLeavesTheNextLine) {
  // The long tail has to be dropped whole: any x left over would come back as the next word
  // instead of "next".
  std::istringstream in("a " + std::string(100000, 'x') + "\nnext\n");
  std::string word;
  EXPECT_EQ(readConsoleWord(in, word), ConsoleWord::word);
  dropRestOfLine(in);
  EXPECT_EQ(readConsoleWord(in, word), ConsoleWord::lastWord);
  EXPECT_EQ(word, "next");
}
