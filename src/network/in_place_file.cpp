// SPDX-License-Identifier: MIT
#include "network/in_place_file.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "util/whole_file.h"
#include "util/write_all.h"

namespace {

// The file's present text, read through `fd` from its beginning, into `text`.
Outcome readAll(int fd, std::string& text) {
  char chunk[4096];
  off_t at = 0;
  for (;;) {
    const ssize_t got = ::pread(fd, chunk, sizeof chunk, at);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return failedWith(errno);
    if (got == 0)
      return {};
    text.append(chunk, static_cast<size_t>(got));
    at += got;
  }
}

bool callersAlone(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1 &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The text of the file at `path` when it is a regular file of the caller's
// alone; a link is never followed.
std::optional<std::string> callersText(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return std::nullopt;
  struct stat st {};
  std::string text;
  const bool read = ::fstat(fd, &st) == 0 && callersAlone(st) && readAll(fd, text).done;
  (void)::close(fd);
  return read ? std::optional(text) : std::nullopt;
}

// The folder is flushed too, so that the removal survives a power cut.
void removeCopy(const std::string& copy) {
  if (::unlink(copy.c_str()) != 0)
    return;
  const int folder = ::open(folderOf(copy).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    (void)::fsync(folder);
    (void)::close(folder);
  }
}

// The whole new text, with the file's own mode, owner and group, put under
// its rewriteCopyPath once it is flushed: a copy there is always whole.
// Nothing when `copies` is on a read-only file system and nothing can be
// kept there.
std::optional<Outcome> keepCopy(const std::string& copy, const std::string& content,
                                const struct stat& st) {
  if (::access(folderOf(copy).c_str(), W_OK) != 0 && errno == EROFS)
    return std::nullopt;
  const MadePath written =
      writeFileBesideAs(copy, content, FileOwnership{st.st_mode & 07777, st.st_uid, st.st_gid});
  if (!written.outcome.done)
    return written.outcome;
  return replaceFile(written.path, copy);
}

}  // namespace

std::string rewriteCopyPath(const std::string& path, const std::string& copies) {
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return copies + "/." + name + ".tonewell-next";
}

Outcome rewriteInPlace(const std::string& path, const std::string& content,
                       const std::string& copies) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return failedWith(errno);
  struct stat st {};
  Outcome outcome;
  std::string present;
  const bool stated = ::fstat(fd, &st) == 0;
  if (stated && !callersAlone(st))
    outcome = failedBecause("not a file of root's alone");
  else if (!stated)
    outcome = failedWith(errno);
  else
    outcome = readAll(fd, present);
  if (!outcome.done || present == content) {
    (void)::close(fd);
    return outcome;
  }
  const std::string copy = rewriteCopyPath(path, copies);
  const std::optional<Outcome> kept = keepCopy(copy, content, st);
  if (kept && !kept->done) {
    (void)::close(fd);
    return *kept;
  }
  // What changes is written in one go, over the old text from the first
  // byte that differs; a shorter text is followed by empty lines up to the
  // old length, then the file is cut to it. A start killed between the two
  // leaves the new text with empty lines after it, which the programs that
  // read these files pass over: the file reads as the old text or the new.
  size_t same = 0;
  while (same < present.size() && same < content.size() && present[same] == content[same])
    ++same;
  const size_t padding = present.size() > content.size() ? present.size() - content.size() : 0;
  // The room a longer text needs is taken first, the size kept: a full disk
  // then refuses it before a byte has changed.
  if (content.size() > present.size() &&
      ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(content.size())) != 0 &&
      errno != EOPNOTSUPP)
    outcome = failedWith(errno);
  if (outcome.done)
    outcome = ::lseek(fd, static_cast<off_t>(same), SEEK_SET) < 0
                  ? failedWith(errno)
                  : writeAll(fd, content.substr(same) + std::string(padding, '\n'));
  if (outcome.done && padding > 0 && ::ftruncate(fd, static_cast<off_t>(content.size())) != 0)
    outcome = failedWith(errno);
  if (outcome.done && ::fsync(fd) != 0)
    outcome = failedWith(errno);
  // A write refused half-way (a full disk, a limit, a quota) puts the old
  // text back, so that the file is never left half new. Where even that
  // fails, the copy stays: the next start finishes the rewrite from it.
  bool whole = outcome.done;
  if (!outcome.done)
    whole = ::lseek(fd, static_cast<off_t>(same), SEEK_SET) >= 0 &&
            writeAll(fd, present.substr(same)).done &&
            ::ftruncate(fd, static_cast<off_t>(present.size())) == 0 && ::fsync(fd) == 0;
  (void)::close(fd);
  if (kept && whole)
    removeCopy(copy);
  return outcome;
}

RewriteRecovery rewriteRecovery(const RewriteCopy& copy, const std::optional<std::string>& file) {
  if (!copy.present)
    return RewriteRecovery::nothing;
  if (!copy.callers)
    return RewriteRecovery::leave;
  if (!file || *file == copy.text)
    return RewriteRecovery::discard;
  return RewriteRecovery::complete;
}

FinishedRewrite finishRewrite(const std::string& path, const std::string& copies) {
  const std::string copyPath = rewriteCopyPath(path, copies);
  // A copy killed before it was whole never got its name: it is removed.
  removeUnfinishedWrites(copyPath);
  struct stat st {};
  RewriteCopy copy;
  copy.present = ::lstat(copyPath.c_str(), &st) == 0;
  if (const std::optional<std::string> text = copy.present ? callersText(copyPath) : std::nullopt) {
    copy.callers = true;
    copy.text = *text;
  }
  const RewriteRecovery recovery = rewriteRecovery(copy, callersText(path));
  switch (recovery) {
    case RewriteRecovery::nothing:
    case RewriteRecovery::leave: return {recovery, {}};
    case RewriteRecovery::discard: removeCopy(copyPath); return {recovery, {}};
    case RewriteRecovery::complete: return {recovery, rewriteInPlace(path, copy.text, copies)};
  }
  return {recovery, {}};
}
