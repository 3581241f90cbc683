// SPDX-License-Identifier: MIT
#include "util/whole_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "util/write_all.h"

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

namespace {

std::string nameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The names mkostemp gives for the pattern "." + name + ".XXXXXX".
bool isNameWrittenBeside(const std::string& entry, const std::string& name) {
  const std::string prefix = "." + name + ".";
  const size_t suffix = 6;
  return entry.size() == prefix.size() + suffix && entry.compare(0, prefix.size(), prefix) == 0 &&
         entry.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789",
                                 prefix.size()) == std::string::npos;
}

}  // namespace

MadePath writeFileBeside(const std::string& path, const std::string& content) {
  // The settings files have always been readable.
  return writeFileBesideAs(path, content, FileOwnership{0644, ::geteuid(), ::getegid()});
}

std::optional<FileOwnership> ownershipOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return std::nullopt;
  return FileOwnership{st.st_mode & 07777, st.st_uid, st.st_gid};
}

MadePath writeFileBesideAs(const std::string& path, const std::string& content,
                           const FileOwnership& owner) {
  const std::string pattern = folderOf(path) + "/." + nameOf(path) + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkostemp creates mode 0600, readable by root alone until the owner's
  // mode is given.
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0)
    return {failedWith(errno), {}};
  const std::string written(name.data());
  const bool owned = (owner.uid == ::geteuid() && owner.gid == ::getegid()) ||
                     ::fchown(fd, owner.uid, owner.gid) == 0;
  // fsync before the rename: without it a file system with delayed allocation
  // may keep the new name but lose the content on a power cut.
  Outcome outcome =
      owned && ::fchmod(fd, owner.mode) == 0 ? writeAll(fd, content) : failedWith(errno);
  if (outcome.done && ::fsync(fd) != 0)
    outcome = failedWith(errno);
  if (::close(fd) != 0 && outcome.done)
    outcome = failedWith(errno);
  if (!outcome.done) {
    (void)::unlink(written.c_str());
    return {outcome, {}};
  }
  return {{}, written};
}

Outcome replaceFile(const std::string& written, const std::string& path) {
  Outcome renamed = renameFile(written, path);
  if (!renamed.done)
    (void)::unlink(written.c_str());
  return renamed;
}

Outcome renameFile(const std::string& from, const std::string& path) {
  if (std::rename(from.c_str(), path.c_str()) != 0)
    return failedWith(errno);
  const int folder = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    // The rename is done either way; a folder that cannot be synced only
    // weakens what survives a power cut, so it is not a failure.
    (void)::fsync(folder);
    (void)::close(folder);
  }
  return {};
}

Outcome writeWholeFile(const std::string& path, const std::string& content) {
  const MadePath written = writeFileBeside(path, content);
  return written.outcome.done ? replaceFile(written.path, path) : written.outcome;
}

void removeUnfinishedWrites(const std::string& path) {
  const int folder =
      ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0)
    return;
  DIR* entries = ::fdopendir(folder);
  if (entries == nullptr) {
    (void)::close(folder);
    return;
  }
  const std::string name = nameOf(path);
  std::vector<std::string> leftovers;
  while (const dirent* entry = ::readdir(entries)) {
    struct stat st {};
    // Looked at where it stands, never followed: only a file of ours goes.
    if (isNameWrittenBeside(entry->d_name, name) &&
        ::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == ::geteuid())
      leftovers.emplace_back(entry->d_name);
  }
  for (const std::string& leftover : leftovers)
    (void)::unlinkat(folder, leftover.c_str(), 0);
  (void)::closedir(entries);  // closes `folder` too
}
