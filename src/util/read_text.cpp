// SPDX-License-Identifier: MIT
#include "util/read_text.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

// Reads files through streams that do not throw when opening fails: firstLineOf then gives an
// empty line, readText nothing.
std::string firstLineOf(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

std::optional<std::string> readText(const std::string& path) {
  std::ifstream in(path);
  if (!in)
    return std::nullopt;
  std::ostringstream text;
  // An empty file sets failbit on `text`, but str() still gives "".
  text << in.rdbuf();
  return text.str();
}

bool fileExists(const std::string& path) {
  return access(path.c_str(), F_OK) == 0;
}
