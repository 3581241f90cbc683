// SPDX-License-Identifier: MIT
#include "util/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

FileText readSettingsFile(const std::string& path) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer
  // for ever; the check below then turns it away with anything else that is
  // not a regular file. Reads from a regular file never block.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return {failedWith(errno), {}};
  struct stat st {};
  FileText read;
  if (::fstat(fd, &st) != 0) {
    read.outcome = failedWith(errno);
  } else if (!S_ISREG(st.st_mode)) {
    read.outcome = failedBecause("not a regular file");
  } else {
    char chunk[4096];
    // A read error ends the file like its end: the lines read before it
    // count, as they do for a stream that stops early.
    ssize_t got;
    while ((got = ::read(fd, chunk, sizeof chunk)) > 0 || (got < 0 && errno == EINTR)) {
      if (got > 0)
        read.text.append(chunk, static_cast<size_t>(got));
    }
    if (got < 0)
      read.outcome = failedWith(errno);
  }
  (void)::close(fd);
  return read;
}
