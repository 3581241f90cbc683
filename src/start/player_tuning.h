// SPDX-License-Identifier: MIT
#pragma once

#include <sys/resource.h>

#include <optional>
#include <string>

#include "appliance/config.h"

// What the player's start takes from the player settings, read once from
// their text; the settings themselves stay text, as the file holds them.
struct PlayerTuning {
  // The priority setting's leading number (parseLeadingInt), whatever its
  // range: the kernel judges it. Nothing when the setting begins with none.
  std::optional<int> priority;
  // The priority setting as stored, as the debug log quotes it.
  std::string priorityText;
  // RLIMIT_MEMLOCK in bytes, for the player's mlockall (playerMemlockBytes).
  rlim_t memlockBytes = 0;
};

// The tuning of the player settings `config`.
PlayerTuning playerTuning(const PlayerConfig& config);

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
