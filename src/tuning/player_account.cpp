/*
 * Determines the user and group ids that the player is to have. playerAccount reads the two
 * account files and passes their texts to parseAccount, which takes the ids from the first and the
 * extra memberships from the second. If that yields no account, root stands in. Parsing works on
 * strings alone, so it can be tried without the real files.
 */
#include "tuning/player_account.h"

#include <algorithm>
#include <sstream>

#include "common/read_text.h"

namespace {

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> parts;
  std::istringstream in(line);
  std::string part;
  while (std::getline(in, part, ':'))
    parts.push_back(part);
  // getline reports no field after a final colon, so it is added here: "audio:x:29:" gives four
  // fields, not three.
  if (!line.empty() && line.back() == ':')
    parts.emplace_back();
  return parts;
}

// A whole decimal id: digits only, as the account files write them.
std::optional<unsigned> parseId(const std::string& text) {
  // Nine digits at most keep the value within 32 bits, so stoul cannot throw; longer ids are
  // refused.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return static_cast<unsigned>(std::stoul(text));
}

// Compares whole names, so "squeezelite2" does not count as "squeezelite".
bool listsMember(const std::string& members, const std::string& name) {
  std::istringstream in(members);
  std::string member;
  while (std::getline(in, member, ','))
    if (member == name)
      return true;
  return false;
}

}  // namespace

PlayerAccount rootAccount() {
  return {"root", 0, 0, {0}};
}

bool isRoot(const PlayerAccount& account) {
  // Decided by the id, so an account of another name with uid 0 is root too.
  return account.uid == 0;
}

std::optional<PlayerAccount> parseAccount(const std::string& name, const std::string& passwd,
                                          const std::string& group) {
  std::optional<PlayerAccount> account;
  std::istringstream users(passwd);
  for (std::string line; !account && std::getline(users, line);) {
    const std::vector<std::string> f = fields(line);
    if (f.size() < 4 || f[0] != name)
      continue;
    const std::optional<unsigned> uid = parseId(f[2]);
    const std::optional<unsigned> gid = parseId(f[3]);
    // A bad id on the matching line ends the search; later lines of that name are not tried.
    if (!uid || !gid)
      return std::nullopt;
    account = PlayerAccount{name, *uid, *gid, {*gid}};
  }
  if (!account)
    return std::nullopt;
  std::istringstream groups(group);
  for (std::string line; std::getline(groups, line);) {
    const std::vector<std::string> f = fields(line);
    if (f.size() < 4 || !listsMember(f[3], name))
      continue;
    // A group with an unusable id is passed over without losing the account.
    const std::optional<unsigned> gid = parseId(f[2]);
    if (gid &&
        std::find(account->groups.begin(), account->groups.end(), *gid) == account->groups.end())
      account->groups.push_back(*gid);
  }
  return account;
}

const PlayerAccount& playerAccount() {
  static const PlayerAccount account = [] {
    const std::optional<std::string> passwd = readText(kPasswdPath);
    const std::optional<std::string> group = readText(kGroupPath);
    if (!passwd)
      return rootAccount();
    // A passwd line with unusable ids also leads to root, not just a missing one.
    return parseAccount(kPlayerAccountName, *passwd, group.value_or("")).value_or(rootAccount());
  }();
  return account;
}
