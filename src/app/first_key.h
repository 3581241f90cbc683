// SPDX-License-Identifier: MIT
#pragma once

#include <streambuf>
#include <string>

#include "util/debug_log.h"

// A first start on a screen nobody watches (a board reached over SSH) must
// not wait on tty1 for ever: the questions wait this long for the first key,
// then the start goes on as one whose console closed (nothing stored, the
// network left alone, the player with the defaults).
inline constexpr int kFirstKeySeconds = 300;

// What the console says when the wait is over, in lines that fit a console
// of 80 columns (a line of exactly 80 leaves some terminals a blank line
// after it), and the debug line.
inline constexpr int kConsoleColumns = 80;
inline constexpr const char* kNoKeyLine =
    "No key pressed for 5 minutes: the player starts with the defaults and nothing\n"
    "is stored. To configure without a screen, put tonewell.txt on the boot\n"
    "partition or run sudo tonewell --configure (see man tonewell).";
inline constexpr const char* kDebugNoKeyLine = "#firstKey# no key within the first-start wait";

// The standard input of the questions: reads the descriptor `fd` as it comes,
// except that the first read waits at most `seconds` for something to read.
// When nothing came by then, it reports the end of the input (once and for
// all) and `silent` becomes true. Once a byte has come, reads wait as long as
// the owner takes.
class FirstKeyInput : public std::streambuf {
 public:
  FirstKeyInput(int fd, int milliseconds) : fd_(fd), milliseconds_(milliseconds) {}
  bool silent() const { return silent_; }

 protected:
  int_type underflow() override;

 private:
  int fd_;
  int milliseconds_;
  bool waited_ = false;
  bool silent_ = false;
  char buffer_[4096] = {};
};

// Makes `input` the standard input of the questions when standard input is a
// terminal; a pipe or a closed input ends by itself.
void boundFirstKeyWait(FirstKeyInput& input);

// Says on the console and in the debug log that nobody answered, when so.
void sayWhenSilent(const FirstKeyInput& input, const DebugLog& log);
