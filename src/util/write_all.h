// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "util/outcome.h"

// Writes all of `text` to the open descriptor `fd`, going on after short
// writes and interrupted calls. Stops at the first write error and reports
// it.
Outcome writeAll(int fd, const std::string& text);
