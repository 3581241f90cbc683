// SPDX-License-Identifier: MIT
#include "util/debug_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "util/log_folder.h"
#include "util/write_all.h"

namespace {

// True for a file root may keep its log in: a regular file of the caller's
// with no second name. A second name would let another account point the log
// at a file of root's, such as the settings files, and have it emptied and
// overwritten.
bool isOwnLogFile(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1;
}

// Opens `path` for writing at its end, or returns -1; see debug_log.h for what
// is accepted. What stands at the path is looked at before it is opened:
// opening a device for writing may act on it (a terminal, a tape that
// rewinds), so anything but a regular file is never opened at all, and a
// missing file is only ever created new (O_EXCL). The open itself still
// takes O_NOFOLLOW, O_NOCTTY and O_NONBLOCK (a FIFO swapped in between is not
// waited on), and the opened file must be the very one looked at.
int openOwnLog(const std::string& path) {
  std::string name;
  const int folder = openLogFolder(path, name);
  if (folder < 0)
    return -1;
  int fd = -1;
  struct stat seen {};
  const int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  if (isSettingsFileName(folder, name)) {
    // never written
  } else if (::fstatat(folder, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) == 0) {
    if (isOwnLogFile(seen))
      fd = ::openat(folder, name.c_str(), flags);
  } else if (errno == ENOENT) {
    fd = ::openat(folder, name.c_str(), flags | O_CREAT | O_EXCL, 0600);
    seen = {};
  }
  (void)::close(folder);
  if (fd < 0)
    return -1;
  // A file created here was looked at by nobody (st_ino 0): any regular one
  // of the caller's will do.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !isOwnLogFile(st) ||
      (seen.st_ino != 0 && (st.st_dev != seen.st_dev || st.st_ino != seen.st_ino))) {
    (void)::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

void appendToFile(const std::string& path, const std::string& line) {
  const int fd = openOwnLog(path);
  if (fd < 0)
    return;
  // The line and its line feed go out in one write on an O_APPEND descriptor,
  // so they land together at the end of the file. A line that cannot be
  // written has nowhere else to be reported.
  (void)writeAll(fd, line + '\n');
  (void)::close(fd);
}

void emptyFile(const std::string& path) {
  const int fd = openOwnLog(path);
  if (fd < 0)
    return;
  // Emptied only after the checks: O_TRUNC would empty whatever the path
  // names before they could be made. A log that cannot be emptied is, like
  // one that cannot be written, not worth reporting.
  [[maybe_unused]] const int emptied = ::ftruncate(fd, 0);
  (void)::close(fd);
}

void debugLog(const DebugLog& log, const std::string& line) {
  if (log.on)
    appendToFile(log.path, line);
}
