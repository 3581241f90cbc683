// SPDX-License-Identifier: MIT
// Preloaded into sandboxed runs to stand for a kernel that refuses an
// interrupt's mask, as the Raspberry Pi 4's PCIe controller refuses its MSIs'
// masks: a write to a file whose path is listed in TONEWELL_REFUSED_MASKS
// (paths separated by colons) fails with EINVAL, or with the error number in
// TONEWELL_REFUSED_ERROR, and writes nothing; opening one with O_TRUNC leaves
// its content, as truncating a file under /proc does. Every other call goes to
// the C library.
//
// Loaded into every process of the sandbox, it keeps to the C library.

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

using WriteFunction = ssize_t (*)(int, const void*, size_t);
using OpenFunction = int (*)(const char*, int, ...);

bool listed(const char* path) {
  const char* list = getenv("TONEWELL_REFUSED_MASKS");
  if (list == nullptr || path == nullptr)
    return false;
  const size_t size = strlen(path);
  for (const char* at = list; *at != '\0';) {
    const char* end = strchr(at, ':');
    const size_t entry = end ? static_cast<size_t>(end - at) : strlen(at);
    if (entry == size && strncmp(at, path, size) == 0)
      return true;
    at += entry + (end ? 1 : 0);
  }
  return false;
}

bool refuses(int fd) {
  if (getenv("TONEWELL_REFUSED_MASKS") == nullptr)
    return false;
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[4096];
  const ssize_t length = readlink(link, path, sizeof path - 1);
  if (length <= 0)
    return false;
  path[length] = '\0';
  return listed(path);
}

int openWithout(const char* name, const char* path, int flags, va_list more) {
  const mode_t mode = (flags & O_CREAT) != 0 ? static_cast<mode_t>(va_arg(more, int)) : 0;
  if (listed(path))
    flags &= ~O_TRUNC;
  const OpenFunction next = reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, name));
  return next(path, flags, mode);
}

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size) {
  if (refuses(fd)) {
    const char* error = getenv("TONEWELL_REFUSED_ERROR");
    errno = error ? atoi(error) : EINVAL;
    return -1;
  }
  static const WriteFunction next = reinterpret_cast<WriteFunction>(dlsym(RTLD_NEXT, "write"));
  return next(fd, data, size);
}

extern "C" int open(const char* path, int flags, ...) {
  va_list more;
  va_start(more, flags);
  const int fd = openWithout("open", path, flags, more);
  va_end(more);
  return fd;
}

extern "C" int open64(const char* path, int flags, ...) {
  va_list more;
  va_start(more, flags);
  const int fd = openWithout("open64", path, flags, more);
  va_end(more);
  return fd;
}
