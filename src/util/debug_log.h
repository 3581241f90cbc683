// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// The debug log is the one file written at a path that comes from outside,
// often in a folder every account can write to. Both functions below write
// only where no other account has a say (the folders and links on the way,
// see openLogFolder), never at a settings file's name, and only to a regular
// file that belongs to the caller and has no second name (hard link); a
// symbolic link at the last component is never followed, a FIFO never waited
// on. What stands at the path is looked at before it is opened, and anything
// else there (a device such as /dev/tty1, a FIFO, another account's file) is
// never opened at all. A missing file is created with mode 0600. Anything else
// at the path is left alone and the call does nothing: like a log that cannot
// be written, it fails silently.

// Appends `line` and one line feed to the file at `path`. Opens and closes the
// file on every call.
void appendToFile(const std::string& path, const std::string& line);

// Creates the file at `path` or empties it.
void emptyFile(const std::string& path);

// The run's debug log: the file its lines go to and whether they are written
// at all (a start with --debug).
struct DebugLog {
  std::string path;
  bool on = false;
};

// Appends `line` to the file of `log` when it is on; does nothing otherwise.
void debugLog(const DebugLog& log, const std::string& line);
