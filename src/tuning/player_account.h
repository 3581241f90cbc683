#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

// The account the player runs as. The player fetches streams from the network
// and decodes them with several libraries all day; running it as an account
// of its own keeps a fault in any of them from being a root shell. Root is
// only needed to tune it, which the start does from outside.
inline constexpr const char* kPlayerAccountName = "squeezelite";
inline constexpr const char* kPasswdPath = "/etc/passwd";
inline constexpr const char* kGroupPath = "/etc/group";

struct PlayerAccount {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;  // the primary group first, then each group naming the account
};

// Root, as the player runs when the machine has no player account.
PlayerAccount rootAccount();

bool isRoot(const PlayerAccount& account);

// The account `name` from the texts of /etc/passwd and /etc/group: its ids from
// its passwd line (the first one of that name), its groups as login would
// give them. Nothing when there is no such line or its ids are no numbers.
std::optional<PlayerAccount> parseAccount(const std::string& name, const std::string& passwd,
                                          const std::string& group);

// The player account as the machine's account files give it, read on the
// first call and kept for the run, so that every stage means the same
// account; root when /etc/passwd or the account is missing (without
// /etc/group, the account has its primary group alone). The files are read
// directly, without a name service, which a small image may lack.
const PlayerAccount& playerAccount();
