// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "util/outcome.h"

// A settings file is either absent or whole: it is never seen half written,
// even after a crash or a power cut. Writing goes in two steps, exposed
// separately so that a test can stop between them:

// Writes `content` into a new file beside `path` (same folder, a hidden name
// made from `path`'s), mode 0644, and flushes it to the disk. Returns the new
// file's path, or why it could not be written whole (then nothing is left
// behind).
MadePath writeFileBeside(const std::string& path, const std::string& content);

// Whose a file is and who may read it: its permission bits, owner and group.
struct FileOwnership {
  unsigned mode = 0644;
  unsigned uid = 0;
  unsigned gid = 0;
};

// The ownership of the file at `path` (a link followed); nothing when there
// is none.
std::optional<FileOwnership> ownershipOf(const std::string& path);

// As writeFileBeside, the new file given `owner`'s mode, owner and group
// before anything is written into it: an owner's file rewritten or copied
// keeps who may read it (a passphrase in a 0600 file is never readable by
// another account, not even for a moment).
MadePath writeFileBesideAs(const std::string& path, const std::string& content,
                           const FileOwnership& owner);

// Renames `written` over `path` and flushes the folder, so that the new name
// survives a power cut. On failure removes `written` and reports why the
// rename failed.
Outcome replaceFile(const std::string& written, const std::string& path);

// Renames `from` over `path` (in the same folder) and flushes the folder, as
// replaceFile does, but leaves `from` in place when the rename fails.
Outcome renameFile(const std::string& from, const std::string& path);

// The folder that holds `path`: "." for a bare name, "/" for one at the root.
std::string folderOf(const std::string& path);

// Both steps: afterwards `path` holds exactly `content`, or, on failure, what
// it held before. Reports why `path` could not be replaced.
Outcome writeWholeFile(const std::string& path, const std::string& content);

// Removes what an interrupted writing of `path` left behind: the regular files
// of the caller's in `path`'s folder that bear the names writeFileBeside makes
// for `path` (a dot, `path`'s name, a dot and six letters or digits). Nothing
// else in the folder is touched, links and folders of those names included;
// failures are ignored.
void removeUnfinishedWrites(const std::string& path);
