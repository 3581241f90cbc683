// SPDX-License-Identifier: MIT
#include "util/write_all.h"

#include <cerrno>

#include <unistd.h>

// Steps a pointer and a remaining count past what each write took, so empty text succeeds without
// any call.
Outcome writeAll(int fd, const std::string& text) {
  const char* data = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      // Interrupted before any byte went out, so the same range is retried.
      if (errno == EINTR)
        continue;
      return failedWith(errno);
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  return {};
}
