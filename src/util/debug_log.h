// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

// The debug log is the one file written at a path that comes from outside,
// often in a folder every account can write to. Both functions below write
// only where no other account has a say (the folders and links on the way,
// see openLogFolder), never at one of the files it is kept off (the caller's
// `neverWritten`: a start gives the settings files), and only to a regular
// file that belongs to the caller and has no second name (hard link); a
// symbolic link at the last component is never followed, a FIFO never waited
// on. What stands at the path is looked at before it is opened, and anything
// else there (a device such as /dev/tty1, a FIFO, another account's file) is
// never opened at all. A missing file is created with mode 0600. Anything else
// at the path is left alone and the call does nothing: like a log that cannot
// be written, it fails silently.

// Appends `line` and one line feed to the file at `path`, unless the path
// leads to one of the files `neverWritten` names. Opens and closes the file on
// every call.
void appendToFile(const std::string& path, const std::string& line,
                  const std::vector<std::string>& neverWritten = {});

// Creates the file at `path` or empties it, unless the path leads to one of
// the files `neverWritten` names.
void emptyFile(const std::string& path, const std::vector<std::string>& neverWritten = {});

// The run's debug log: the file its lines go to, whether they are written at
// all (a start with --debug) and the files it must never be written to.
struct DebugLog {
  std::string path;
  bool on = false;
  std::vector<std::string> neverWritten{};
};

// Appends `line` to the file of `log` when it is on; does nothing otherwise.
void debugLog(const DebugLog& log, const std::string& line);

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
