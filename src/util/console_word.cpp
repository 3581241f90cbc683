// SPDX-License-Identifier: MIT
#include "util/console_word.h"

#include <limits>

namespace {

bool isBlank(int c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

bool isSpace(int c) {
  return isBlank(c) || c == '\n';
}

void skipBlanks(std::istream& in) {
  while (isBlank(in.peek()))
    in.get();
}

}  // namespace

ConsoleWord readConsoleWord(std::istream& in, std::string& word) {
  word.clear();
  skipBlanks(in);
  const int first = in.peek();
  if (first == std::char_traits<char>::eof())
    return ConsoleWord::ended;
  if (first == '\n') {
    in.get();
    return ConsoleWord::empty;
  }
  for (int c = in.peek(); c != std::char_traits<char>::eof() && !isSpace(c); c = in.peek())
    word += static_cast<char>(in.get());
  skipBlanks(in);
  const int next = in.peek();
  if (next == '\n')
    in.get();
  return next == '\n' || next == std::char_traits<char>::eof() ? ConsoleWord::lastWord
                                                               : ConsoleWord::word;
}

void dropRestOfLine(std::istream& in) {
  in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
}
