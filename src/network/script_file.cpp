// SPDX-License-Identifier: MIT
#include "network/script_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "util/write_all.h"

Outcome createScriptFile(const std::string& path, const std::string& text) {
  // Root runs the script. The start makes it in a folder of its own that no
  // other account can write to; still, whatever stands at the path is never
  // opened or followed: unlink(2) removes a link itself, and O_EXCL|O_NOFOLLOW
  // then refuses anything that reappears.
  (void)::unlink(path.c_str());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
  if (fd < 0)
    return failedWith(errno);
  Outcome written = writeAll(fd, text);
  // A failing close is not acted on: the text has been handed to the kernel.
  (void)::close(fd);
  // Running half a script as root is worse than running none.
  if (!written.done)
    (void)::unlink(path.c_str());
  return written;
}
