// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "common/outcome.h"

// Rewrites an existing file of another program's in place, for a file whose
// folder the caller may not write (so it cannot be replaced by a rename).
// Only the bytes from the first one that differs are written, so a text that
// keeps its beginning (a block added or removed at its end) never has that
// beginning rewritten: a crash can cost only what follows it.
//
// The file must be a regular file of the caller's with one name, writable by
// nobody else; a link is never followed. Afterwards `path` holds exactly
// `content`, flushed to the disk. A longer text's room is taken before
// anything is written, so a full disk leaves the file as it was; a write
// refused half-way puts the old text back. Reports why it could not.
Outcome rewriteInPlace(const std::string& path, const std::string& content);
