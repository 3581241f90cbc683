// SPDX-License-Identifier: MIT
#pragma once

#include <sys/resource.h>

#include <optional>
#include <string>

#include "common/player_account.h"
#include "start/birth_report.h"

// How the player is born: the child that runs the player's shell command
// takes all of this on before the shell runs, so that the shell, the player
// and every thread the player ever makes start out on the player CPU under
// the start's policy, as the player account.
struct PlayerBirth {
  PlayerAccount account;
  // The round-robin priority, and the player's RLIMIT_RTPRIO; nothing when
  // the configured priority is no number from 1 to 99: the child then keeps
  // the ordinary policy and its limit.
  std::optional<int> priority;
  // RLIMIT_MEMLOCK in bytes, for the player's mlockall.
  rlim_t memlockBytes = 0;
};

// The memory the player may lock. Its mlockall(MCL_CURRENT | MCL_FUTURE)
// succeeds only when the limit covers the player's whole address space,
// reserved parts included (the C library's per-thread malloc arenas), and
// every later mapping must fit too. Debian's player 1.9.9 peaked at 321 MiB of
// address space on a four-CPU PC with its default buffers; the base leaves
// room above that, and the two buffers, whose sizes the Buffer setting gives
// in kB ("stream:output"; a part that is no number counts as the player's
// default), come on top.
inline constexpr rlim_t kPlayerLockedBaseBytes = 512UL << 20;
rlim_t playerMemlockBytes(const std::string& buffer);

// The birth of a player of `account` with the configured `priority` and
// `buffer` settings.
PlayerBirth playerBirth(const PlayerAccount& account, const std::string& priority,
                        const std::string& buffer);

// Runs in the child, between the fork and the shell: sets the two limits
// (not for root, whose privileges override them), the umask 022, an empty
// signal mask and default actions for every signal, the player CPU set and,
// once pinned, the round-robin policy; then no_new_privs, empty inheritable
// and ambient capability sets and, for an account, an empty bounding set, so
// that no set-user-id program or file capability gives the player anything;
// then the account's groups, group and user ids (real, effective and saved),
// and makes sure root cannot be regained. Fills in `report` and returns
// whether the shell may run (report.accountTaken).
bool bearPlayer(const PlayerBirth& birth, BirthReport& report);
