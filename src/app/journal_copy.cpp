// SPDX-License-Identifier: MIT
#include "app/journal_copy.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <iostream>

namespace {

// How long one line's copy may wait for a journal that does not take it:
// journald stalled, or its stream's buffer full on a starved machine.
constexpr int kCopyWaitMs = 1000;

// Writes `text` to `fd`, waiting at most `waitMs` in all for room; returns
// how much of it was written before the rest had to be dropped. The journal's stream is a socket,
// written without blocking; the descriptor itself stays as it is, since the commands a start runs
// write their messages to it too.
size_t copyWithin(int fd, const std::string& text, int waitMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0 && errno == ENOTSOCK)  // a pipe, as in the tests: its lines are short
      n = ::write(fd, text.data() + done, text.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
      return done;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          end - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0)
      return done;
    pollfd room{fd, POLLOUT, 0};
    (void)::poll(&room, 1, static_cast<int>(left));
  }
  return done;
}

}  // namespace

ConsoleCopy::~ConsoleCopy() {
  if (std::cout.rdbuf() == this)
    std::cout.rdbuf(console_);
}

ConsoleCopy::int_type ConsoleCopy::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof()))
    return traits_type::not_eof(c);
  const char letter = traits_type::to_char_type(c);
  xsputn(&letter, 1);
  return c;
}

std::streamsize ConsoleCopy::xsputn(const char* text, std::streamsize count) {
  const std::streamsize shown = console_->sputn(text, count);
  pending_.append(text, static_cast<size_t>(count));
  copyWholeLines();
  return shown;
}

int ConsoleCopy::sync() {
  return console_->pubsync();
}

void ConsoleCopy::copyWholeLines() {
  // The journal takes a record a line: a line is copied once it is whole.
  const size_t end = pending_.rfind('\n');
  if (end == std::string::npos)
    return;
  // Once a copy was dropped, the journal is not waited for again until it
  // takes a line whole: a stalled journal costs the console one wait.
  // A line cut short ends its record first, so that the next line is a
  // record of its own.
  const std::string text = (cut_ ? "\n" : "") + pending_.substr(0, end + 1);
  const size_t copied = copyWithin(copy_, text, stalled_ ? 0 : kCopyWaitMs);
  stalled_ = copied < text.size();
  cut_ = stalled_ && (copied > 0 || cut_);
  pending_.erase(0, end + 1);
}

bool standardErrorIsAJournal() {
  struct stat out {
  }, err{};
  if (fstat(STDERR_FILENO, &err) != 0 || !S_ISSOCK(err.st_mode))
    return false;
  return fstat(STDOUT_FILENO, &out) != 0 || out.st_dev != err.st_dev || out.st_ino != err.st_ino;
}

void copyConsoleToJournal(ConsoleCopy& copy) {
  if (standardErrorIsAJournal())
    std::cout.rdbuf(&copy);
}
