// SPDX-License-Identifier: MIT
#pragma once

#include <streambuf>
#include <string>

// Under systemd a start's standard output is tty1, where a first start asks,
// and its standard error the journal's stream: the owner who reaches the
// appliance over SSH reads the start's console lines with journalctl only if
// they reach standard error too.

// Passes everything on to `console` and, line by line, to the descriptor
// `copy` as well. A copy that cannot be written is dropped; the console is
// never held up by it for more than a second, and not again until the copy
// takes a line whole.
class ConsoleCopy : public std::streambuf {
 public:
  ConsoleCopy(std::streambuf* console, int copy) : console_(console), copy_(copy) {}
  // Gives std::cout its console back, should it still write here.
  ~ConsoleCopy() override;
  ConsoleCopy(const ConsoleCopy&) = delete;
  ConsoleCopy& operator=(const ConsoleCopy&) = delete;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  void copyWholeLines();
  std::streambuf* console_;
  int copy_;
  std::string pending_;
  bool stalled_ = false;  // the last copy was dropped
  bool cut_ = false;      // and the journal holds the start of a line
};

// True when standard error is a socket (a journal's stream) that standard
// output is not: the console lines are then copied there. Under BusyBox init
// both are the console, and nothing is copied.
bool standardErrorIsAJournal();

// Copies std::cout's lines to standard error when standardErrorIsAJournal,
// for as long as `copy` lives.
void copyConsoleToJournal(ConsoleCopy& copy);
