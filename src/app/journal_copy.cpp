// SPDX-License-Identifier: MIT
#include "app/journal_copy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <iostream>

#include "util/write_all.h"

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
  (void)writeAll(copy_, pending_.substr(0, end + 1));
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
