// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <string>

#include "appliance/player_record.h"

// The supervised player's rules: how a player's end is worded and counted,
// and how long the next start waits. Pure: `tonewell --player` applies them.

// Debug lines of the supervised player. The end line is followed by the
// process id, the seconds it ran and how it ended; the pause line by the
// seconds; the told line by quickEndsLine; the adopted line by the process
// id.
inline constexpr const char* kSupervisedStartLine =
    "#supervisePlayer# starting squeezelite, start ";
inline constexpr const char* kSupervisedEndLine = "#supervisePlayer# squeezelite ended: process ";
inline constexpr const char* kSupervisedPauseLine =
    "#supervisePlayer# pausing before the next start: ";
inline constexpr const char* kSupervisedPauseCutLine =
    "#supervisePlayer# a sound device appeared, starting at once";
inline constexpr const char* kSupervisedToldLine = "#supervisePlayer# told the owner: ";
inline constexpr const char* kSupervisedAdoptLine =
    "#supervisePlayer# squeezelite already running, watched until it ends: process ";

// A player that ends on its own within this many seconds of its start
// "ended at once": a setting it refuses, a device that is not there.
inline constexpr long kQuickEndSeconds = 10;
// From the second quick end in a row on, the next start waits 1 s, then
// kPauseGrowth times as long each time, up to kLongestPauseSeconds: 1, 4,
// 16, 60 s, so that a player that cannot start is tried about six times in
// its first two minutes, and once a minute after that.
inline constexpr long kPauseGrowth = 4;
inline constexpr long kLongestPauseSeconds = 60;
// After this many quick ends in a row the owner is told why, once.
inline constexpr long kQuickEndsToSay = 3;

// How one player ended.
struct PlayerEnd {
  // "exit status N", "killed by signal N (NAME)", or, for a player that was
  // not this program's child, "ended, how is not known".
  std::string text;
  // False when a signal from outside ended it (SIGKILL, SIGTERM, SIGINT,
  // SIGHUP): an owner's kill or the kernel's, not a fault of its settings.
  bool onItsOwn = true;
};

// The end that wait(2)'s `status` describes.
PlayerEnd playerEnd(int status);

// The end of a player that was not this program's child.
PlayerEnd unknownPlayerEnd();

// `record` once its last player has ended as `end`, `now` seconds after boot:
// a player that ended on its own within kQuickEndSeconds of its start
// lengthens the run of quick ends; any other end (one that ran, one killed
// from outside) ends the run.
PlayerRecord recordEnd(PlayerRecord record, const PlayerEnd& end, long now);

// `record` as a new player is started at `now`.
PlayerRecord recordBirth(PlayerRecord record, long now);

// The seconds the next start waits: none after a player that ran, 1 s after
// the second quick end in a row, growing by kPauseGrowth up to
// kLongestPauseSeconds.
long pauseBeforeBirth(const PlayerRecord& record);

// Whether the owner is to be told now that the player keeps ending at once
// (and quickEndsLine is due): the run of quick ends has just become long
// enough and has not been told yet.
bool quickEndsAreDue(const PlayerRecord& record);

// The owner's line for a player that keeps ending at once, with how the last
// one ended and where its settings are.
std::string quickEndsLine(const PlayerRecord& record, const std::string& settingsFile);

// The journal's line for a player that ended: its process id (left out when
// not positive: a player that never ran long enough to be found), how long it
// ran (left out when `seconds` is negative: not known) and how it ended.
std::string playerEndedLine(pid_t pid, long seconds, const PlayerEnd& end);
