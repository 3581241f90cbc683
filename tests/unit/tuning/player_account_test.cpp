/*
 * Feeds passwd and group text straight to parseAccount and compares the name, ids and group list
 * it returns, so no real account on the machine matters. Damaged or missing passwd entries must
 * give no account at all, while missing group text still leaves the primary group. The root
 * account is checked apart from the parsing.
 */
#include "tuning/player_account.h"

#include <gtest/gtest.h>

namespace {

// As Debian writes them once `adduser --system --ingroup audio squeezelite`
// and `adduser squeezelite gpio` have run.
const char kPasswd[] =
    "root:x:0:0:root:/root:/bin/bash\n"
    "squeezelite-x:x:1000:1000::/home/x:/bin/sh\n"
    "squeezelite:x:107:29::/nonexistent:/usr/sbin/nologin\n"
    "squeezelite:x:0:0::/:/bin/sh\n";
// For squeezelite, whose primary gid is 29, this gives 29, 997, 46: the primary group first, then
// the groups listing the name as a member, in file order. 996 stays out because only the group's
// own name matches, and 44 because squeezelite-x is a different member.
const char kGroup[] =
    "root:x:0:\n"
    "audio:x:29:pulse\n"
    "gpio:x:997:pi,squeezelite\n"
    "squeezelite:x:996:\n"
    "video:x:44:squeezelite-x\n"
    "plugdev:x:46:squeezelite\n";

}  // namespace

TEST(PlayerAccountTest, IdsAndGroupsComeFromTheAccountFiles) {
  const struct {
    const char* what;
    std::string passwd;
    std::string group;
    std::optional<PlayerAccount> account;
  } cases[] = {
      {"the first line of the name, groups naming it", kPasswd, kGroup,
       PlayerAccount{"squeezelite", 107, 29, {29, 997, 46}}},
      {"no group file", kPasswd, "", PlayerAccount{"squeezelite", 107, 29, {29}}},
      {"primary group also listing it", kPasswd, "audio:x:29:squeezelite\n",
       PlayerAccount{"squeezelite", 107, 29, {29}}},
      {"no such account", "root:x:0:0:root:/root:/bin/bash\n", kGroup, std::nullopt},
      {"no passwd text", "", kGroup, std::nullopt},
      {"an id that is no number", "squeezelite:x:1o7:29::/nonexistent:/bin/false\n", kGroup,
       std::nullopt},
      {"a line cut short", "squeezelite:x:107\n", kGroup, std::nullopt},
      {"a negative id", "squeezelite:x:-1:29::/:/bin/false\n", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<PlayerAccount> account = parseAccount("squeezelite", c.passwd, c.group);
    // Stops the test on a mismatch, so c.account is known to hold a value wherever it is
    // dereferenced below.
    ASSERT_EQ(account.has_value(), c.account.has_value());
    if (account) {
      EXPECT_EQ(account->name, c.account->name);
      EXPECT_EQ(account->uid, c.account->uid);
      EXPECT_EQ(account->gid, c.account->gid);
      EXPECT_EQ(account->groups, c.account->groups);
    }
  }
}

TEST(PlayerAccountTest, RootIsTheAccountOfUidZero) {
  EXPECT_TRUE(isRoot(rootAccount()));
  EXPECT_EQ(rootAccount().name, "root");
  EXPECT_FALSE(isRoot(PlayerAccount{"squeezelite", 107, 29, {29}}));
}
