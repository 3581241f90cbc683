// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// What a start found and did, for the record --check shows.
struct StartFacts {
  bool firstStart = false;  // a settings file was missing
  std::string bootFile;     // the boot partition's answers read, if any
  bool bootFileRefused = false;
  bool silent = false;  // nobody pressed a key on the console
  bool stored = false;  // both settings files are there afterwards
};

// How the start went, in a few words: a later start, a first start from the
// boot partition's file, refused file, answered on the console, or silent.
std::string startSummary(const StartFacts& facts);
