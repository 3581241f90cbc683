// SPDX-License-Identifier: MIT
#include "util/debug_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "util/write_all.h"

namespace {

// As many links as the kernel follows in one path before it gives up (ELOOP).
constexpr int kMaxLinks = 40;

bool isRoot(uid_t uid) {
  return uid == 0;
}

// True for a folder no account but root (and the caller) can change: owned by
// root or the caller, and, without the sticky bit, writable by neither other
// accounts nor a group other than root's. With the sticky bit, others may
// add entries but not rename or remove those of root's.
bool isSafeFolder(const struct stat& st) {
  if (!S_ISDIR(st.st_mode) || !(isRoot(st.st_uid) || st.st_uid == ::geteuid()))
    return false;
  if (st.st_mode & S_ISVTX)
    return true;
  return !(st.st_mode & S_IWOTH) && !((st.st_mode & S_IWGRP) && st.st_gid != 0);
}

std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = std::min(path.find('/', start), path.size());
    if (end > start)
      parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The checked root folder "/", or -1.
int openRootFolder() {
  const int root = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat st {};
  if (root >= 0 && ::fstat(root, &st) == 0 && isSafeFolder(st))
    return root;
  if (root >= 0)
    (void)::close(root);
  return -1;
}

// The target of the link `name` in `folder` when the link is root's, or
// nothing. The link is opened itself (O_PATH | O_NOFOLLOW), so the owner and
// the target read are those of one and the same link.
bool readRootsLink(int folder, const std::string& name, std::string& target) {
  const int link = ::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (link < 0)
    return false;
  struct stat st {};
  char buffer[PATH_MAX];
  ssize_t length = -1;
  if (::fstat(link, &st) == 0 && S_ISLNK(st.st_mode) && isRoot(st.st_uid))
    length = ::readlinkat(link, "", buffer, sizeof buffer);
  (void)::close(link);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer)
    return false;
  target.assign(buffer, static_cast<size_t>(length));
  return true;
}

// Walks `folders` from the folder open at `at` (taken over: closed on every
// road), one component at a time; returns the last folder reached, or -1.
int walk(int at, std::vector<std::string> folders, int& linksLeft) {
  for (size_t i = 0; i < folders.size(); ++i) {
    const std::string& part = folders[i];
    // O_NOFOLLOW: a link is never followed by the open itself, so what is
    // checked below is the folder that was opened.
    const int next = ::openat(at, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next >= 0) {
      struct stat st {};
      const bool safe = ::fstat(next, &st) == 0 && isSafeFolder(st);
      (void)::close(at);
      if (!safe) {
        (void)::close(next);
        return -1;
      }
      at = next;
      continue;
    }
    std::string target;
    if ((errno != ELOOP && errno != ENOTDIR) || --linksLeft < 0 ||
        !readRootsLink(at, part, target)) {
      (void)::close(at);
      return -1;
    }
    // A root's link: its target's folders take its place in the walk, from
    // "/" when it is absolute, from the link's own folder otherwise.
    if (target.front() == '/') {
      (void)::close(at);
      at = openRootFolder();
      if (at < 0)
        return -1;
    }
    std::vector<std::string> rest = components(target);
    rest.insert(rest.end(), folders.begin() + static_cast<long>(i) + 1, folders.end());
    return walk(at, rest, linksLeft);
  }
  return at;
}

// True when `name` in the folder open at `folder` is the file one of `paths`
// names: the same name in the same folder, however the folder was reached.
bool isOneOf(int folder, const std::string& name, const std::vector<std::string>& paths) {
  if (paths.empty())
    return false;
  struct stat here {};
  if (::fstat(folder, &here) != 0)
    return true;  // cannot tell: refuse
  for (const std::string& path : paths) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
      continue;
    struct stat there {};
    if (path.substr(slash + 1) == name && ::stat(path.substr(0, slash).c_str(), &there) == 0 &&
        there.st_dev == here.st_dev && there.st_ino == here.st_ino)
      return true;
  }
  return false;
}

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
int openOwnLog(const std::string& path, const std::vector<std::string>& neverWritten) {
  std::string name;
  const int folder = openLogFolder(path, name);
  if (folder < 0)
    return -1;
  int fd = -1;
  struct stat seen {};
  const int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  if (isOneOf(folder, name, neverWritten)) {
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

int openLogFolder(const std::string& path, std::string& name) {
  std::string absolute = path;
  if (path.empty())
    return -1;
  if (path.front() != '/') {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr)
      return -1;
    absolute = std::string(cwd) + "/" + path;
  }
  std::vector<std::string> parts = components(absolute);
  if (parts.empty() || absolute.back() == '/' || parts.back() == "." || parts.back() == "..")
    return -1;
  name = parts.back();
  parts.pop_back();
  const int root = openRootFolder();
  if (root < 0)
    return -1;
  int linksLeft = kMaxLinks;
  return walk(root, parts, linksLeft);
}

void appendToFile(const std::string& path, const std::string& line,
                  const std::vector<std::string>& neverWritten) {
  const int fd = openOwnLog(path, neverWritten);
  if (fd < 0)
    return;
  // The line and its line feed go out in one write on an O_APPEND descriptor,
  // so they land together at the end of the file. A line that cannot be
  // written has nowhere else to be reported.
  (void)writeAll(fd, line + '\n');
  (void)::close(fd);
}

void emptyFile(const std::string& path, const std::vector<std::string>& neverWritten) {
  const int fd = openOwnLog(path, neverWritten);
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
    appendToFile(log.path, line, log.neverWritten);
}
