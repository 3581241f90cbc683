#pragma once

#include <string>

// Returns `text` with every space character removed; tabs and all other
// characters stay.
std::string withoutBlanks(const std::string& text);
