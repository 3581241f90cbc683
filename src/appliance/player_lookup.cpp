// SPDX-License-Identifier: MIT
#include "appliance/player_lookup.h"

#include "util/decimal.h"
#include "util/shell.h"

std::string playerLookupCommand(uid_t uid) {
  // Exactly the name, and only the player account's, by its real user (-U) as
  // well as its effective one (-u): any account can start a process called
  // squeezelite-x or squeezelite, or a set-user-id program under that name,
  // and root must never pin or give real-time priority to it.
  const std::string id = std::to_string(uid);
  return "pgrep -x -U " + id + " -u " + id + " squeezelite";
}

std::optional<pid_t> findPlayer(const PlayerAccount& account) {
  // An account entry that cannot be read has no player.
  if (account.uid == kNoUid)
    return std::nullopt;
  // Read through a pipe, never a file in the shared /tmp, so that nobody can
  // hand root the process id of their choice.
  const std::string listed = shellOutput(playerLookupCommand(account.uid));
  return playerPid(listed.substr(0, listed.find('\n')));
}

std::optional<pid_t> playerPid(const std::string& firstLine) {
  const std::optional<int> number = parseLeadingInt(firstLine);
  // Zero would name the caller itself to the kernel; no process has an id
  // below 1.
  if (!number || *number <= 0)
    return std::nullopt;
  return *number;
}
