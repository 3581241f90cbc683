#include "common/append.h"

#include <fcntl.h>
#include <unistd.h>

#include "common/write_all.h"

void appendToFile(const std::string& path, const std::string& line) {
  // The line and its line feed go out in one write on an O_APPEND descriptor,
  // so they land together at the end of the file.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0)
    return;
  (void)writeAll(fd, line + '\n');
  (void)::close(fd);
}
