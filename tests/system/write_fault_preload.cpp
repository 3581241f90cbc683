// SPDX-License-Identifier: MIT
// Preloaded into sandboxed runs to stop a start at one step of its writing
// of the managers' files: each write, fallocate, ftruncate, fsync, rename and
// unlink of a file under TONEWELL_FAULT_UNDER (and not under
// TONEWELL_FAULT_EXCEPT), or whose path begins with one of the
// colon-separated TONEWELL_FAULT_ALSO, that the tonewell process makes is a
// step, counted
// from 1 and listed in TONEWELL_STEPS_LOG when that is set ("call path", a
// line each). At step TONEWELL_FAULT_STEP, with TONEWELL_FAULT:
//
// - "kill": the process is killed with SIGKILL before the call is made, as
//   kill -9 ends it between two calls;
// - "tear": a write writes the first half of its bytes, then the process is
//   killed, as a power cut may leave a write;
// - "full": the disk is full from that step on: a write or fallocate gets no
//   room beyond what its file already has (it may still overwrite that), and
//   fails with ENOSPC where it needs more; a write at that step first gets
//   half of the room it lacks, the disk's last. Steps that take no room go
//   on.
//
// Every other process of the sandbox (the shell, the stand-ins) and every
// other call go to the C library unchanged. It keeps to the C library.

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Fault { none, kill, tear, full };

long counted = 0;
bool fullNow = false;

bool startsWith(const char* text, const char* prefix) {
  return prefix != nullptr && *prefix != '\0' && strncmp(text, prefix, strlen(prefix)) == 0;
}

// True when `path` begins with one of the colon-separated `prefixes`.
bool startsWithOneOf(const char* path, const char* prefixes) {
  for (const char* at = prefixes; at != nullptr && *at != '\0';) {
    const char* end = strchr(at, ':');
    const size_t size = end ? static_cast<size_t>(end - at) : strlen(at);
    if (size > 0 && strncmp(path, at, size) == 0)
      return true;
    at += size + (end ? 1 : 0);
  }
  return false;
}

bool watched(const char* path) {
  if (path == nullptr || strcmp(program_invocation_short_name, "tonewell") != 0)
    return false;
  return startsWithOneOf(path, getenv("TONEWELL_FAULT_ALSO")) ||
         (startsWith(path, getenv("TONEWELL_FAULT_UNDER")) &&
          !startsWith(path, getenv("TONEWELL_FAULT_EXCEPT")));
}

// The path `fd` was opened as; empty when unknown.
void pathOf(int fd, char* path, size_t size) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = readlink(link, path, size - 1);
  path[length > 0 ? length : 0] = '\0';
}

// The bytes from `at` that the file of `fd` already has room for.
off_t roomFrom(int fd, off_t at) {
  struct stat st {};
  if (fstat(fd, &st) != 0)
    return 0;
  const off_t allocated = st.st_size > st.st_blocks * 512 ? st.st_size : st.st_blocks * 512;
  return allocated > at ? allocated - at : 0;
}

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// What to do with a step: nothing, kill the process, or refuse it room; `at`
// when it is the step the fault begins at.
struct Step {
  Fault fault = Fault::none;
  bool at = false;
};

// Counts a step on `path` and says what to do with it.
Step step(const char* call, const char* path) {
  if (!watched(path))
    return {};
  ++counted;
  if (const char* log = getenv("TONEWELL_STEPS_LOG")) {
    static const auto realWrite = next<ssize_t (*)(int, const void*, size_t)>("write");
    char line[4200];
    const int length = snprintf(line, sizeof line, "%s %s\n", call, path);
    const int fd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
      if (length > 0)
        (void)!realWrite(fd, line, static_cast<size_t>(length));
      close(fd);
    }
  }
  const char* at = getenv("TONEWELL_FAULT_STEP");
  const char* fault = getenv("TONEWELL_FAULT");
  if (at == nullptr || fault == nullptr || counted != atol(at))
    return {fullNow ? Fault::full : Fault::none, false};
  if (strcmp(fault, "kill") == 0)
    return {Fault::kill, true};
  if (strcmp(fault, "tear") == 0)
    return {Fault::tear, true};
  fullNow = strcmp(fault, "full") == 0;
  return {fullNow ? Fault::full : Fault::none, true};
}

void killNow() {
  (void)raise(SIGKILL);
}

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size) {
  static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
  char path[4096];
  pathOf(fd, path, sizeof path);
  const Step now = step("write", path);
  if (now.fault == Fault::none)
    return real(fd, data, size);
  if (now.fault == Fault::kill)
    killNow();
  if (now.fault == Fault::tear) {
    if (size > 1)
      (void)real(fd, data, size / 2);
    killNow();
  }
  size_t room = static_cast<size_t>(roomFrom(fd, lseek(fd, 0, SEEK_CUR)));
  if (now.at && room < size)
    room += (size - room) / 2;
  if (room >= size)
    return real(fd, data, size);
  if (room > 0)
    return real(fd, data, room);
  errno = ENOSPC;
  return -1;
}

extern "C" int fallocate(int fd, int mode, off_t at, off_t size) {
  static const auto real = next<int (*)(int, int, off_t, off_t)>("fallocate");
  char path[4096];
  pathOf(fd, path, sizeof path);
  const Fault fault = step("fallocate", path).fault;
  if (fault == Fault::kill)
    killNow();
  if (fault == Fault::full && roomFrom(fd, at) < size) {
    errno = ENOSPC;
    return -1;
  }
  return real(fd, mode, at, size);
}

extern "C" int fallocate64(int fd, int mode, off_t at, off_t size) {
  return fallocate(fd, mode, at, size);
}

extern "C" int ftruncate(int fd, off_t size) {
  static const auto real = next<int (*)(int, off_t)>("ftruncate");
  char path[4096];
  pathOf(fd, path, sizeof path);
  if (step("ftruncate", path).fault == Fault::kill)
    killNow();
  return real(fd, size);
}

extern "C" int ftruncate64(int fd, off_t size) {
  return ftruncate(fd, size);
}

extern "C" int fsync(int fd) {
  static const auto real = next<int (*)(int)>("fsync");
  char path[4096];
  pathOf(fd, path, sizeof path);
  if (step("fsync", path).fault == Fault::kill)
    killNow();
  return real(fd);
}

extern "C" int rename(const char* from, const char* to) {
  static const auto real = next<int (*)(const char*, const char*)>("rename");
  if (step("rename", to).fault == Fault::kill)
    killNow();
  return real(from, to);
}

extern "C" int unlink(const char* path) {
  static const auto real = next<int (*)(const char*)>("unlink");
  if (step("unlink", path).fault == Fault::kill)
    killNow();
  return real(path);
}
