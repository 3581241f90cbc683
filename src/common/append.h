#pragma once

#include <string>

// Appends `line` and one line feed to the file at `path`, creating the file if
// needed. Opens and closes the file on every call. Fails silently: a file that
// cannot be opened or written is simply left as it is.
void appendToFile(const std::string& path, const std::string& line);
