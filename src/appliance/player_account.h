// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "util/outcome.h"

// The account the player runs as. The player fetches streams from the network
// and decodes them with several libraries all day; running it as an account
// of its own keeps a fault in any of them from being a root shell. Root is
// only needed to tune it, which the start does from outside.
inline constexpr const char* kPlayerAccountName = "squeezelite";
inline constexpr const char* kPasswdPath = "/etc/passwd";

// The id the kernel takes for "leave it as it is"; no process has it. An
// account entry that cannot be read has these ids.
inline constexpr uid_t kNoUid = static_cast<uid_t>(-1);
inline constexpr gid_t kNoGid = static_cast<gid_t>(-1);

struct PlayerAccount {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;  // the primary group first, then each further group
};

// Why an account entry that exists cannot be used, as the console and the
// debug log name it.
inline constexpr const char* kUnreadableEntry = "its entry cannot be read";
inline constexpr const char* kLookupFailed = "its lookup failed: ";

// The player account as the start uses it: the account, root's when the
// machine has no entry of that name, and whether it can be used: not done,
// and why not, when an entry exists that cannot be (the start then does not
// start the player at all rather than run it as root).
struct AccountLookup {
  PlayerAccount account;
  Outcome usable;  // done when the account can be used or there is none
};

// Root, as the player runs when the machine has no player account.
PlayerAccount rootAccount();

bool isRoot(const PlayerAccount& account);

// What the C library answered for `name`: the entry and its group list, or
// the error of the lookup (0 and no entry: there is none).
struct LibraryAnswer {
  std::optional<PlayerAccount> entry;
  int error = 0;
};

// What the start makes of the C library's answer. `namedInPasswd` says
// whether /etc/passwd has a line of the name that the library did not give
// (it skips a line it cannot read, and would otherwise leave the machine with
// a root player). An id of 0 or one the kernel takes for "no change"
// ((uid_t)-1) is not used either.
AccountLookup judgeAccount(const LibraryAnswer& answer, bool namedInPasswd);

// Whether the account text `lines` has a line for `name`: its first field (up
// to a colon or the line's end) is the name, after any leading blanks and one
// compatibility mark '+' or '-'.
// Read line by line; only a line's first field is kept, so one long line
// costs no memory.
bool namesAccount(std::istream& lines, const std::string& name);

// The groups among root, shadow, disk, sudo, adm and kmem (each a way to the
// whole machine) that `account` is in, by name, as the C library knows them.
std::vector<std::string> privilegedGroups(const PlayerAccount& account);

// The player account as the C library gives it (getpwnam_r and getgrouplist,
// the same lookup the package's getent makes, so an account of any name
// service counts), judged by judgeAccount. Looked up on the first call and
// kept for the run, so that every stage means the same account.
const AccountLookup& playerAccountLookup();

// The account of playerAccountLookup.
const PlayerAccount& playerAccount();
