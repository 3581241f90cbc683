// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "appliance/player_account.h"

// How the running player is found: by its exact name and by its account's
// real and effective user, never by a file anyone could write. The start uses
// it to pin the player it started and to refuse a second start; --check uses
// it to report on the player the start would find.

// The shell command that lists the process ids of the processes named exactly
// squeezelite whose real and effective user are both `uid`, lowest process id
// first. The id is given as a number, so no account database is needed.
std::string playerLookupCommand(uid_t uid);

// The process id of `account`'s running player, the first that
// playerLookupCommand lists; nothing when none runs or the account's entry
// could not be read.
std::optional<pid_t> findPlayer(const PlayerAccount& account);

// The process id on the first line of pgrep's output: a leading decimal number
// that fits a signed 32-bit integer and is positive. Nothing otherwise.
std::optional<pid_t> playerPid(const std::string& firstLine);
