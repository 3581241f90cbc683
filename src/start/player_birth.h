// SPDX-License-Identifier: MIT
#pragma once

#include <sys/resource.h>

#include <optional>

#include "appliance/player_account.h"
#include "start/birth_report.h"
#include "start/player_tuning.h"

// How the player is born: the child that runs the player's shell command
// takes all of this on before the shell runs, so that the shell, the player
// and every thread the player ever makes start out on the player CPU under
// the policy of the threads below the output thread (otherThreadsPolicy), as
// the player account; the player then raises its output thread itself.
struct PlayerBirth {
  PlayerAccount account;
  // The output thread's priority, the player's RLIMIT_RTPRIO (the most it
  // may raise a thread to); nothing when the configured priority is no
  // number from 1 to 99: the child then keeps the ordinary policy and its
  // limit.
  std::optional<int> priority;
  // RLIMIT_MEMLOCK in bytes, for the player's mlockall.
  rlim_t memlockBytes = 0;
};

// The birth of a player of `account` tuned as `tuning` says: its priority
// only when it is one the round-robin policy takes (1 to 99).
PlayerBirth playerBirth(const PlayerAccount& account, const PlayerTuning& tuning);

// Runs in the child, between the fork and the shell: sets the two limits
// (not for root, whose privileges override them), the umask 022, an empty
// signal mask and default actions for every signal, the player CPU set and,
// once pinned, the policy one step below the output thread's; then
// no_new_privs, empty inheritable and ambient capability sets and, for an
// account, an empty bounding set, so that no set-user-id program or file
// capability gives the player anything; then the account's groups, group and
// user ids (real, effective and saved), and makes sure root cannot be
// regained. Fills in `report` and returns
// whether the shell may run (report.accountTaken).
bool bearPlayer(const PlayerBirth& birth, BirthReport& report);
