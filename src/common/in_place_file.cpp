// SPDX-License-Identifier: MIT
#include "common/in_place_file.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/write_all.h"

namespace {

// The file's present text, read through `fd` from its beginning.
bool readAll(int fd, std::string& text) {
  char chunk[4096];
  off_t at = 0;
  for (;;) {
    const ssize_t got = ::pread(fd, chunk, sizeof chunk, at);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return false;
    if (got == 0)
      return true;
    text.append(chunk, static_cast<size_t>(got));
    at += got;
  }
}

}  // namespace

Outcome rewriteInPlace(const std::string& path, const std::string& content) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return failedWith(errno);
  struct stat st {};
  Outcome outcome;
  std::string present;
  const bool stated = ::fstat(fd, &st) == 0;
  if (stated && (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1 ||
                 (st.st_mode & (S_IWGRP | S_IWOTH)) != 0))
    outcome = failedBecause("not a file of root's alone");
  else if (!stated || !readAll(fd, present))
    outcome = failedWith(errno);
  if (outcome.done) {
    size_t same = 0;
    while (same < present.size() && same < content.size() && present[same] == content[same])
      ++same;
    // The room a longer text needs is taken first, the size kept: a full
    // disk then refuses it before a byte has changed.
    if (content.size() > present.size() &&
        ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(content.size())) != 0 &&
        errno != EOPNOTSUPP)
      outcome = failedWith(errno);
    // Only what changes is written: the owner's lines before it are not
    // touched at all.
    if (outcome.done)
      outcome = ::lseek(fd, static_cast<off_t>(same), SEEK_SET) < 0
                    ? failedWith(errno)
                    : writeAll(fd, content.substr(same));
    if (outcome.done && ::ftruncate(fd, static_cast<off_t>(content.size())) != 0)
      outcome = failedWith(errno);
    // A write refused half-way (a limit, a quota) puts the old text back as
    // far as it can, so that the file is never left half new.
    if (!outcome.done) {
      (void)::lseek(fd, static_cast<off_t>(same), SEEK_SET);
      (void)writeAll(fd, present.substr(same));
      (void)!::ftruncate(fd, static_cast<off_t>(present.size()));
    }
    if (outcome.done && ::fsync(fd) != 0)
      outcome = failedWith(errno);
  }
  (void)::close(fd);
  return outcome;
}
