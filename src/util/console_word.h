// SPDX-License-Identifier: MIT
#pragma once

#include <istream>
#include <string>

// What one read of a console answer found.
enum class ConsoleWord {
  word,      // a word, and more text follows it on its line
  lastWord,  // a word, and its line has been taken whole
  empty,     // a line with no word on it (Enter alone, or blanks only)
  ended,     // the input ended before a word or a line end
};

// Reads the next word of the line the console is on. Blanks (space, tab,
// carriage return) before it are skipped; a line feed reached before any word
// is taken and makes the answer `empty`. After a word, the blanks behind it
// and, when nothing else follows on its line, the line feed are taken too
// (`lastWord`), so that the next read waits for a new line instead of finding
// this one's end. Several words on one line are thus read one after another;
// after `word`, dropRestOfLine drops the others.
ConsoleWord readConsoleWord(std::istream& in, std::string& word);

// Drops the rest of the current line, however long it is, line feed included.
void dropRestOfLine(std::istream& in);
