// SPDX-License-Identifier: MIT
#pragma once

#include "util/debug_log.h"

// tonewell --player: one supervised player, run by the init system again
// each time it ends (systemd's Restart=always, BusyBox init's respawn). Waits
// first for a player it finds already running (one a start left) to end;
// then, after the pause the record of earlier players asks for
// (pauseBeforeBirth; a sound device that appears cuts it short), reads the
// stored player settings (the defaults when there are none) and starts and
// tunes the player exactly as a start does, without the start's other
// stages, and tells systemd so when it runs as a unit of Type=notify; then
// waits for the player to end and says how (playerEndedLine on
// stderr, the journal's; the debug line in `log`), and once in a run of quick
// ends quickEndsLine on stdout. Keeps the record (kPlayerRecordPath) up to
// date. Returns 0 once the player has ended.
int runSupervisedPlayer(const DebugLog& log);

// The start's console line when it leaves the player to tonewell --player.
inline constexpr const char* kPlayerSupervisedLine =
    "Squeezelite is started next, under supervision (tonewell --player).";
// Its debug line.
inline constexpr const char* kPlayerSupervisedDebugLine =
    "#startPlayer# squeezelite left to its supervisor (tonewell --player)";

// How long a supervised start that found nobody at the console keeps its
// line on it (sayWhenSilent) before it ends and the login prompt clears the
// screen: the player's start used to give the owner those seconds.
inline constexpr unsigned kSilentLineSeconds = 5;

// The end of a supervised start: says that the player is left to its
// supervisor, waits kSilentLineSeconds when the console was `silent`, and
// returns the start's exit status, 0.
int leavePlayerToSupervisor(const DebugLog& log, bool silent);
