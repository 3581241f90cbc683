// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// What the player's supervision keeps of its players since boot, in a folder
// of root's under /run (a memory file system: it starts empty at every boot).
// `tonewell --player` reads it before each birth and rewrites it after the
// birth and after the end; --check shows it.
inline constexpr const char* kPlayerRecordFolder = "/run/tonewell";
inline constexpr const char* kPlayerRecordPath = "/run/tonewell/player";

struct PlayerRecord {
  // Players the supervision has started since boot.
  long births = 0;
  // When the last of them was started, in seconds of CLOCK_BOOTTIME.
  long bornAt = 0;
  // Whether that player is still running, as far as the supervision knows.
  bool running = false;
  // How the last player that ended ended (see PlayerEnd); empty before any.
  std::string lastEnd;
  // Players in a row that ended on their own soon after their start.
  long quickEnds = 0;
  // Whether the owner has been told of this run of quick ends.
  bool said = false;
};

// The record as its file holds it: one key=value line each.
std::string playerRecordText(const PlayerRecord& record);

// The record that `text` holds; a line it does not know, or a number that is
// no number, leaves that field as a fresh record has it.
PlayerRecord parsePlayerRecord(const std::string& text);

// The record at `path`: a fresh one when there is none.
PlayerRecord readPlayerRecord(const std::string& path = kPlayerRecordPath);

// The seconds since boot, sleep included (CLOCK_BOOTTIME).
long bootSeconds();
