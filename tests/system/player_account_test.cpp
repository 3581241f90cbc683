// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "appliance/player_account.h"
#include "player_cpu.h"
#include "sandbox.h"
#include "start/launch.h"

// The player account as the machine's account files give it, through the C
// library as every other program sees it. A start runs the player as that
// account, as root where there is no entry of its name at all, and not at all
// where an entry exists that cannot be used: never as root by accident.

namespace {

const char kRootLine[] = "root:x:0:0:root:/root:/bin/sh\n";
const char kNobodyLine[] = "nobody:x:65534:65534:nobody:/nonexistent:/usr/sbin/nologin\n";
// An account with primary group 29 ends up in 29, 46 and 997: audio by its gid, plugdev and gpio
// by membership. video lists only squeezelite-x, so a 44 in the player's groups would mean that a
// name was matched by its beginning. The group called squeezelite has no members and must not
// appear either.
const char kGroups[] =
    "root:x:0:\naudio:x:29:\ngpio:x:997:pi,squeezelite\nsqueezelite:x:996:\n"
    "video:x:44:squeezelite-x\nplugdev:x:46:squeezelite\nnogroup:x:65534:\n";

// The case's lines come after root and nobody, and must bring their own newlines. Their order
// matters, since several cases depend on which of two entries is met first.
std::string passwdWith(const std::string& lines) {
  return kRootLine + std::string(kNobodyLine) + lines;
}

enum class PlayerAs { account, root, refused };

// Compares whole lines, so a message with a different reason or ending does not count as found.
bool has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The Uid and Gid lines of /proc/PID/status for the ids.
std::string idLines(const std::string& uid, const std::string& gid) {
  // The four columns are the real, effective, saved and filesystem ids. All must be equal, so a
  // player that kept root in its saved id alone would not match.
  return "Uid:\t" + uid + "\t" + uid + "\t" + uid + "\t" + uid + "\nGid:\t" + gid + "\t" + gid +
         "\t" + gid + "\t" + gid + "\n";
}

}  // namespace

TEST(PlayerAccountTest, AnEntryThatCannotBeUsedNeverGivesARootPlayer) {
  // In the first row the entry with uid 107 wins over the later one with uid 0, and squeezelite-x
  // is another name. With a bad line before a good one, 1O7 is passed over and the player gets
  // 108. 4294967295 is -1 as a 32-bit uid, which the set-id calls take as "leave unchanged": a
  // start that used it would stay root.
  const struct {
    const char* what;
    std::string passwd;
    PlayerAs outcome;
    std::string uid;     // the player's, for an account
    std::string groups;  // the player's Groups line, for an account
    std::string reason;  // for a refused start
  } cases[] = {
      {"a system account in audio and two further groups",
       passwdWith("squeezelite-x:x:1000:1000::/home/x:/bin/sh\n"
                  "squeezelite:x:107:29::/nonexistent:/usr/sbin/nologin\n"
                  "squeezelite:x:0:0::/:/bin/sh\n"),
       PlayerAs::account, "107", "Groups:\t29 46 997 \n", ""},
      {"no entry of the name: root's player", passwdWith("squeezelite-x:x:1000:29::/:/bin/sh\n"),
       PlayerAs::root, "", "", ""},
      {"a letter O in the user id", passwdWith("squeezelite:x:1O7:29::/nonexistent:/bin/false\n"),
       PlayerAs::refused, "", "", kUnreadableEntry},
      {"an empty group id", passwdWith("squeezelite:x:107:::/nonexistent:/bin/false\n"),
       PlayerAs::refused, "", "", kUnreadableEntry},
      {"a line cut short", passwdWith("squeezelite:x:107\n"), PlayerAs::refused, "", "",
       kUnreadableEntry},
      {"a negative user id", passwdWith("squeezelite:x:-1:29::/:/bin/false\n"), PlayerAs::refused,
       "", "", kUnreadableEntry},
      {"an eleven-digit user id", passwdWith("squeezelite:x:42949672950:29::/:/bin/false\n"),
       PlayerAs::refused, "", "", kUnreadableEntry},
      {"a compatibility line", passwdWith("+squeezelite\n"), PlayerAs::refused, "", "",
       kUnreadableEntry},
      {"user id 0", passwdWith("squeezelite:x:0:29::/nonexistent:/bin/false\n"), PlayerAs::refused,
       "", "", "user id 0"},
      {"group id 0", passwdWith("squeezelite:x:107:0::/nonexistent:/bin/false\n"),
       PlayerAs::refused, "", "", "group id 0"},
      {"the user id the kernel takes for no change",
       passwdWith("squeezelite:x:4294967295:29::/:/bin/false\n"), PlayerAs::refused, "", "",
       "user id 4294967295"},
      // What the C library reads, the start uses.
      {"a ten-digit user id", passwdWith("squeezelite:x:4000000000:29::/:/bin/false\n"),
       PlayerAs::account, "4000000000", "Groups:\t29 46 997 \n", ""},
      {"a leading blank", passwdWith(" squeezelite:x:107:29::/nonexistent:/bin/false\n"),
       PlayerAs::account, "107", "Groups:\t29 46 997 \n", ""},
      {"a carriage return at the end",
       passwdWith("squeezelite:x:107:29::/nonexistent:/bin/false\r\n"), PlayerAs::account, "107",
       "Groups:\t29 46 997 \n", ""},
      {"a bad line before a good one",
       passwdWith("squeezelite:x:1O7:29::/nonexistent:/bin/false\n"
                  "squeezelite:x:108:29::/nonexistent:/bin/false\n"),
       PlayerAs::account, "108", "Groups:\t29 46 997 \n", ""},
      {"a five-megabyte line before the account",
       passwdWith("x:" + std::string(5 << 20, 'a') +
                  "\nsqueezelite:x:107:29::/nonexistent:/bin/false\n"),
       PlayerAs::account, "107", "Groups:\t29 46 997 \n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new sandbox for each case, so that no log or player record of an earlier case can satisfy
    // a check.
    Sandbox box;
    box.prepareLaterStart();
    RunOptions options{.args = {"-d", "/tmp/d.log"}, .passwd = c.passwd, .group = kGroups};
    // Makes pinning succeed on any host, so that the exit status depends on the account alone. It
    // adds to the binds and environment in options and so has to come before the run.
    emulatePlayerCpu(options, true);
    const RunResult result = box.run(options);
    ASSERT_FALSE(result.timedOut);
    const std::vector<std::string> console = splitLines(result.out);
    const std::vector<std::string> log = box.lines("tmp/d.log");
    const std::string refusedLine = kAccountUnusableLine + c.reason + kAccountUnusableEnd;
    // Comparing two truth values checks both directions: the line must be there for its own
    // outcome and missing for the others.
    EXPECT_EQ(has(log, kPlayerAsRootLine), c.outcome == PlayerAs::root);
    EXPECT_EQ(has(log, refusedLine), c.outcome == PlayerAs::refused);
    // A refusal has to reach the console as well as the debug log, because a start without -d
    // writes no log.
    EXPECT_EQ(has(console, accountUnusableLine(c.reason)), c.outcome == PlayerAs::refused)
        << result.out;
    if (c.outcome == PlayerAs::refused) {
      EXPECT_EQ(result.status, 1);
      EXPECT_FALSE(box.exists("stub/squeezelite.args")) << "a player was started";
      EXPECT_FALSE(has(console, "Squeezelite started!"));
      continue;
    }
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    const std::string status = box.read("stub/player.status");
    if (c.outcome == PlayerAs::root) {
      EXPECT_NE(status.find(idLines("0", "0")), std::string::npos) << status;
    } else {
      // The gid is fixed because every row that expects an account has 29 as its primary group.
      EXPECT_NE(status.find(idLines(c.uid, "29")), std::string::npos) << status;
      // The text runs from the label to the newline, so one group too many fails as surely as one
      // missing. The ids are in ascending order, although kGroups names gpio (997) before plugdev
      // (46).
      EXPECT_NE(status.find(c.groups), std::string::npos) << status;
    }
  }
}

TEST(PlayerAccountTest, TheCheckNamesAnAccountThatReachesTheWholeMachine) {
  // In the shadow row the group has no members listed, so it can only be found through the
  // account's primary gid 42. In the sudo and disk row, adm lists pi alone and is therefore not
  // expected.
  const struct {
    const char* what;
    std::string passwd;
    std::string group;
    std::vector<std::string> named;  // what the last line names of the account
  } cases[] = {
      {"audio and gpio alone",
       passwdWith("squeezelite:x:107:29::/nonexistent:/bin/false\n"),
       kGroups,
       {}},
      {"further groups sudo and disk",
       passwdWith("squeezelite:x:107:29::/nonexistent:/bin/false\n"),
       std::string(kGroups) + "disk:x:6:squeezelite\nsudo:x:27:pi,squeezelite\nadm:x:4:pi\n",
       {"squeezelite account in group disk", "squeezelite account in group sudo"}},
      {"primary group shadow",
       passwdWith("squeezelite:x:107:42::/nonexistent:/bin/false\n"),
       std::string(kGroups) + "shadow:x:42:\n",
       {"squeezelite account in group shadow"}},
      {"an entry a start cannot use",
       passwdWith("squeezelite:x:0:29::/nonexistent:/bin/false\n"),
       kGroups,
       {"squeezelite account unusable (user id 0)"}},
      {"an entry the C library cannot read",
       passwdWith("squeezelite:x:1O7:29::/nonexistent:/bin/false\n"),
       kGroups,
       {"squeezelite account unusable (its entry cannot be read)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    const RunResult result = box.run({.args = {"--check"}, .passwd = c.passwd, .group = c.group});
    ASSERT_FALSE(result.timedOut);
    // Only --check runs here and no start comes before it, so status 1 is right even for the
    // account without fault.
    EXPECT_EQ(result.status, 1) << "no player runs";
    const std::vector<std::string> lines = splitLines(result.out);
    // Must stop the test here, as back() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty());
    const std::string& last = lines.back();
    for (const std::string& phrase : c.named)
      EXPECT_NE(last.find(phrase), std::string::npos) << last;
    // Ties both wordings to the table: the row with nothing named fails if the line complains of
    // the account at all.
    EXPECT_EQ(last.find("account in group") != std::string::npos ||
                  last.find("account unusable") != std::string::npos,
              !c.named.empty())
        << last;
    EXPECT_NE(last.find("no squeezelite process owned by squeezelite"), std::string::npos) << last;
  }
}

TEST(PlayerAccountTest, TheCheckReadsALongAccountLineInLittleMemory) {
  // Run through time(1), which reports the largest resident set in kB, once
  // with plain account files and once with a 5 MB line before the account:
  // the line may cost a few copies of itself (the C library's reading buffer,
  // a sanitizer's quarantine), not the hundreds of megabytes that splitting
  // every line whole took.
  const auto peakKb = [](const std::string& passwd, std::string* out) {
    Sandbox box;
    const RunResult result = box.run({.args = {"--check"},
                                      .launcher = "/usr/bin/time -f %M -o /stub/rss",
                                      .passwd = passwd,
                                      .group = kGroups});
    // EXPECT, not ASSERT: a fatal assertion returns without a value, which a lambda returning long
    // cannot do.
    EXPECT_FALSE(result.timedOut);
    *out = result.out;
    const std::vector<std::string> rss = box.lines("stub/rss");
    // The figure is on the last line, since time first writes a note when the command exits with a
    // status other than 0, as --check does without a player. -1 stands for no report.
    return rss.empty() ? -1L : std::stol(rss.back());
  };
  const std::string account = "squeezelite:x:107:29::/nonexistent:/bin/false\n";
  std::string plainOut, longOut;
  const long plain = peakKb(passwdWith(account), &plainOut);
  const long withLongLine =
      peakKb(passwdWith("x:" + std::string(5 << 20, 'a') + "\n" + account), &longOut);
  // Both figures must be real before they are subtracted: a -1 for the long run would make the
  // difference negative and pass the limit.
  ASSERT_GT(plain, 0);
  ASSERT_GT(withLongLine, 0);
  // The line is 5 << 20 characters, 5120 kB, so the 65536 kB allowed leaves room for about twelve
  // copies.
  EXPECT_LT(withLongLine - plain, 64 * 1024) << plain << " kB, then " << withLongLine << " kB";
  // Shows that the check got through to its verdict, as a run that gave up early would also use
  // little memory.
  EXPECT_NE(longOut.find("no squeezelite process owned by squeezelite"), std::string::npos)
      << longOut;
}
