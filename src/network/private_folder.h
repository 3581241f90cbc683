// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "util/outcome.h"

// The folder under which private folders are made: the system's one folder
// for short-lived files, shared with every account.
inline constexpr const char* kTemporaryRoot = "/tmp";

// Makes a new folder with a name nobody can guess beforehand under `parent`,
// mode 0700, owned by the caller, so that no other account can list, create,
// replace or link anything inside it. Returns its path, or why it cannot be
// made (a full or read-only file system, say).
MadePath makePrivateFolder(const std::string& parent = kTemporaryRoot);
