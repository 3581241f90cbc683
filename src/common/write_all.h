#pragma once

#include <string>

// Writes all of `text` to the open descriptor `fd`, going on after short
// writes and interrupted calls. Returns false on the first write error.
bool writeAll(int fd, const std::string& text);
