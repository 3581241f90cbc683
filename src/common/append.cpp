#include "common/append.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

void appendToFile(const std::string& path, const std::string& line) {
  // One write(2) on an O_APPEND descriptor puts the whole line at the end of
  // the file in one piece, even if something else appends at the same time.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0)
    return;
  std::string piece = line + '\n';
  const char* data = piece.data();
  size_t left = piece.size();
  while (left > 0) {
    ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR)
        continue;
      break;
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  ::close(fd);
}
