// SPDX-License-Identifier: MIT
#include "app/first_key.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

FirstKeyInput::int_type FirstKeyInput::underflow() {
  if (gptr() < egptr())
    return traits_type::to_int_type(*gptr());
  // Silence is final: later reads report the end at once, even if a key has been pressed since.
  if (silent_)
    return traits_type::eof();
  if (!waited_) {
    // Set before polling, so the limit applies to the first read only.
    waited_ = true;
    pollfd console{fd_, POLLIN, 0};
    int ready;
    while ((ready = poll(&console, 1, milliseconds_)) < 0 && errno == EINTR) {
    }
    if (ready == 0) {
      silent_ = true;
      return traits_type::eof();
    }
  }
  ssize_t got;
  while ((got = read(fd_, buffer_, sizeof buffer_)) < 0 && errno == EINTR) {
  }
  // A closed input ends here with silent_ still false, so sayWhenSilent prints nothing for it.
  if (got <= 0)
    return traits_type::eof();
  setg(buffer_, buffer_, buffer_ + got);
  return traits_type::to_int_type(*gptr());
}

void boundFirstKeyWait(FirstKeyInput& input) {
  // std::cin keeps only a pointer, so input must outlive every later read from it.
  if (isatty(STDIN_FILENO))
    std::cin.rdbuf(&input);
}

void sayWhenSilent(const FirstKeyInput& input, const DebugLog& log) {
  if (!input.silent())
    return;
  std::cout << kNoKeyLine << std::endl;
  debugLog(log, kDebugNoKeyLine);
}
