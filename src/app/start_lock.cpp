// SPDX-License-Identifier: MIT
#include "app/start_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

flock wholeFileWriteLock() {
  flock lock{};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  return lock;
}

}  // namespace

StartLock takeStartLock(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0)
    return {LockState::unavailable, 0, failedWith(errno)};
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
      (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    close(fd);
    return {LockState::unavailable, 0, failedBecause("not a private file of root's own")};
  }
  // A holder that ends between the two calls below leaves the lock free:
  // then it is tried again, a few times, rather than refusing a start that
  // nobody else is running any more.
  for (int attempt = 0; attempt < 3; ++attempt) {
    flock lock = wholeFileWriteLock();
    if (fcntl(fd, F_SETLK, &lock) == 0)
      return {LockState::taken, 0, {}};  // the descriptor stays open until the run ends
    const int error = errno;
    if (error != EAGAIN && error != EACCES) {
      close(fd);
      return {LockState::unavailable, 0, failedWith(error)};
    }
    // The holder as the kernel names it in this process's pid namespace (0
    // when it lives outside it).
    flock held = wholeFileWriteLock();
    if (fcntl(fd, F_GETLK, &held) == 0 && held.l_type != F_UNLCK) {
      close(fd);
      return {LockState::busy, held.l_pid, {}};
    }
  }
  close(fd);
  return {LockState::busy, 0, {}};
}

std::string startRunningLine(pid_t holder) {
  const std::string who = holder > 0 ? " (process " + std::to_string(holder) + ")" : "";
  return "Tonewell is already running" + who + ": nothing was changed.";
}
