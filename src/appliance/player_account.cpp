// SPDX-License-Identifier: MIT
#include "appliance/player_account.h"

#include <grp.h>
#include <pwd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <limits>

#include "util/outcome.h"

namespace {

// The C library's reentrant lookups want a buffer that holds the whole entry
// (and, in its files backend, every line read on the way to it). Doubled on
// ERANGE up to this size, beyond which the account files are taken to be
// unreadable.
constexpr size_t kFirstEntryBuffer = size_t{16} << 10;
constexpr size_t kLargestEntryBuffer = size_t{16} << 20;

// Calls `lookup(buffer)`, which returns an errno value, with a buffer large
// enough for it.
template <typename Lookup>
int withEntryBuffer(std::vector<char>& buffer, Lookup lookup) {
  for (size_t size = kFirstEntryBuffer;; size *= 2) {
    buffer.resize(size);
    const int error = lookup(buffer);
    if (error != ERANGE || size >= kLargestEntryBuffer)
      return error;
  }
}

// The account's groups as login gives them: its primary group first.
std::optional<std::vector<gid_t>> groupList(const std::string& name, gid_t gid) {
  std::vector<gid_t> groups(16);
  for (int tries = 0; tries < 8; ++tries) {
    int count = static_cast<int>(groups.size());
    if (getgrouplist(name.c_str(), gid, groups.data(), &count) >= 0) {
      groups.resize(static_cast<size_t>(count));
      return groups;
    }
    groups.resize(static_cast<size_t>(std::max(count, static_cast<int>(groups.size()) * 2)));
  }
  return std::nullopt;
}

LibraryAnswer askLibrary(const std::string& name) {
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer;
  const int error = withEntryBuffer(buffer, [&](std::vector<char>& b) {
    return getpwnam_r(name.c_str(), &entry, b.data(), b.size(), &found);
  });
  // glibc answers "none" with 0; other libraries and backends with ENOENT,
  // ESRCH, EBADF or EPERM.
  if (!found &&
      (error == 0 || error == ENOENT || error == ESRCH || error == EBADF || error == EPERM))
    return {};
  if (!found)
    return {std::nullopt, error};
  const std::optional<std::vector<gid_t>> groups = groupList(name, entry.pw_gid);
  if (!groups)
    return {std::nullopt, ERANGE};
  return {PlayerAccount{name, entry.pw_uid, entry.pw_gid, *groups}, 0};
}

bool passwdNames(const std::string& name) {
  std::ifstream passwdFile(kPasswdPath);
  return namesAccount(passwdFile, name);
}

}  // namespace

PlayerAccount rootAccount() {
  return {"root", 0, 0, {0}};
}

bool isRoot(const PlayerAccount& account) {
  return account.uid == 0;
}

AccountLookup judgeAccount(const LibraryAnswer& answer, bool namedInPasswd) {
  const PlayerAccount unknown{kPlayerAccountName, kNoUid, kNoGid, {}};
  if (answer.error != 0)
    return {unknown, failedBecause(kLookupFailed + failedWith(answer.error).reason)};
  if (!answer.entry && namedInPasswd)
    return {unknown, failedBecause(kUnreadableEntry)};
  if (!answer.entry)
    return {rootAccount(), {}};
  const PlayerAccount& entry = *answer.entry;
  if (entry.uid == 0 || entry.uid == kNoUid)
    return {entry, failedBecause("user id " + std::to_string(entry.uid))};
  if (entry.gid == 0 || entry.gid == kNoGid)
    return {entry, failedBecause("group id " + std::to_string(entry.gid))};
  // A further group of root's is no way back to root's ids: --check names it.
  return {entry, {}};
}

bool namesAccount(std::istream& lines, const std::string& name) {
  std::string first;
  while (lines) {
    // The first field, kept only while it can still be the name.
    first.clear();
    int c = lines.get();
    while (c == ' ' || c == '\t')
      c = lines.get();
    if (c == '+' || c == '-')
      c = lines.get();
    while (c != std::char_traits<char>::eof() && c != ':' && c != '\n' &&
           first.size() <= name.size()) {
      first.push_back(static_cast<char>(c));
      c = lines.get();
    }
    // The name alone on its line is a line of the name too (a NIS line
    // "+name" is written so).
    if ((c == ':' || c == '\n' || c == std::char_traits<char>::eof()) && first == name)
      return true;
    if (c != '\n')
      lines.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return false;
}

std::vector<std::string> privilegedGroups(const PlayerAccount& account) {
  std::vector<std::string> named;
  for (const char* name : {"root", "shadow", "disk", "sudo", "adm", "kmem"}) {
    group entry{};
    group* found = nullptr;
    std::vector<char> buffer;
    (void)withEntryBuffer(buffer, [&](std::vector<char>& b) {
      return getgrnam_r(name, &entry, b.data(), b.size(), &found);
    });
    if (found && std::find(account.groups.begin(), account.groups.end(), entry.gr_gid) !=
                     account.groups.end())
      named.emplace_back(name);
  }
  return named;
}

const AccountLookup& playerAccountLookup() {
  static const AccountLookup lookup = [] {
    const LibraryAnswer answer = askLibrary(kPlayerAccountName);
    // The files are read only when the library finds nothing.
    const bool named = !answer.entry && answer.error == 0 && passwdNames(kPlayerAccountName);
    return judgeAccount(answer, named);
  }();
  return lookup;
}

const PlayerAccount& playerAccount() {
  return playerAccountLookup().account;
}
