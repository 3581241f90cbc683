// SPDX-License-Identifier: MIT
#include "util/log_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include "appliance/config.h"
#include "appliance/earlier_settings.h"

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

bool isSettingsFileName(int folder, const std::string& name) {
  struct stat here {};
  if (::fstat(folder, &here) != 0)
    return true;  // cannot tell: refuse
  std::vector<std::string> paths;
  for (const char* settings : {kNetworkSettingsPath, kPlayerSettingsPath}) {
    paths.emplace_back(settings);
    if (auto earlier = earlierSettingsPath(settings, kSettingsFolder, kApplianceSettingsFolder))
      paths.push_back(*earlier);
  }
  for (const std::string& path : paths) {
    const size_t slash = path.rfind('/');
    struct stat there {};
    if (path.substr(slash + 1) == name && ::stat(path.substr(0, slash).c_str(), &there) == 0 &&
        there.st_dev == here.st_dev && there.st_ino == here.st_ino)
      return true;
  }
  return false;
}
