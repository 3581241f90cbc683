// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "util/outcome.h"

// Writes `text` as a new file at `path` that only its owner may read, write
// or run (mode 0700, less whatever the umask takes). Whatever stands at
// `path` is removed first without being followed: a symbolic link is
// unlinked, never written through. The file is then created exclusively, so
// if anything appears at `path` in between, or the old entry could not be
// removed (a folder, say), nothing is written. Reports why the file could not
// be created or written whole; a partly written file is removed.
Outcome createScriptFile(const std::string& path, const std::string& text);
