#include "common/debug_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/log_folder.h"
#include "common/write_all.h"

namespace {

// Opens `path` for writing at its end, or returns -1; see debug_log.h for what
// is accepted. O_NONBLOCK keeps a planted FIFO from stalling the open; the
// checks that follow reject it anyway.
int openOwnLog(const std::string& path) {
  std::string name;
  const int folder = openLogFolder(path, name);
  if (folder < 0)
    return -1;
  const int fd =
      isSettingsFileName(folder, name)
          ? -1
          : ::openat(folder, name.c_str(),
                     O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  (void)::close(folder);
  if (fd < 0)
    return -1;
  struct stat st {};
  // A second name would let another account point the log at a file of
  // root's, such as the settings files, and have it emptied and overwritten.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
      st.st_nlink != 1) {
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
