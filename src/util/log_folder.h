// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// The debug log's path comes from the command line and often names a shared
// folder. Root writes the log only where no other account has a say over
// what the path leads to. The path is resolved a folder at a time from "/"
// (a relative path from the working folder's absolute name), each folder
// opened without following a link and checked on the opened descriptor, so
// nothing can be swapped in between the check and the use. A folder is
// refused when another account owns it, or may write to it (others, or a
// group other than root's) without the sticky bit. A link on the way is
// followed only when it is root's, and its target is resolved by the same
// rules; another account's link is refused, as the kernel refuses to follow
// it in a sticky folder. At most 40 links are followed.

// Opens the folder that will hold the file `path` names, as above, and sets
// `name` to the file's own name (the last component). Returns the folder's
// descriptor (O_RDONLY | O_DIRECTORY | O_CLOEXEC), or -1 when the path is
// refused, cannot be resolved, or ends in "/", "." or "..". The caller closes
// it.
int openLogFolder(const std::string& path, std::string& name);

// True when `name` in the folder open at `folder` is where one of the
// settings files lives (the debug log must never be, or become, one of them).
bool isSettingsFileName(int folder, const std::string& name);
