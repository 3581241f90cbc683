// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

// Returns `text` with every space character removed; tabs and all other
// characters stay.
std::string withoutBlanks(const std::string& text);

// Returns `text` as it may be shown on the console: every control character
// becomes "?": C0 (below 0x20), DEL, and C1 (U+0080 to U+009F, written in
// UTF-8 as C2 80 to C2 9F, which becomes one "?"). Every byte that is not part
// of a valid UTF-8 sequence becomes "?" too, as a terminal in an 8-bit mode
// would take the raw bytes 80 to 9F for C1 controls. The invisible controls
// of text direction become "?" as well, one for each: U+061C, U+200E, U+200F,
// U+202A to U+202E and U+2066 to U+2069, so that no text can turn the rest of
// a console line around. Other valid UTF-8 text (letters of any script)
// stays as it is.
std::string printableText(const std::string& text);

// True when printableText would change `text`: it holds a control character,
// a control of text direction or a byte that is not part of valid UTF-8.
bool hasUnprintable(const std::string& text);

// Returns `text` without the blanks, tabs and carriage returns at its start
// and end; what lies between them stays.
std::string trimmed(const std::string& text);

// The words of `text`, split at blanks, tabs and line ends.
std::vector<std::string> wordsOf(const std::string& text);
