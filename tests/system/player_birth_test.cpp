// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <sstream>

#include "player_cpu.h"
#include "sandbox.h"
#include "start/launch.h"
#include "start/player_birth.h"

// What the player is born with, as the stand-in records it from a child of
// its own: Tonewell is started with a descriptor open above 2, two signals
// ignored and a umask of 077, none of which the player may inherit.

namespace {

const char kUntidyStart[] = "exec 7</dev/null; trap '' HUP USR1; umask 077\n";

// "soft hard" of a limit as /proc/PID/limits shows it.
std::string limitText(rlim_t soft, rlim_t hard) {
  const auto text = [](rlim_t value) {
    return value == RLIM_INFINITY ? std::string("unlimited") : std::to_string(value);
  };
  return text(soft) + " " + text(hard);
}

// The "soft hard" words of each line of /proc/PID/limits that `lines` holds.
std::vector<std::string> limitWords(const std::vector<std::string>& lines) {
  std::vector<std::string> words;
  for (const std::string& line : lines) {
    std::istringstream in(line.substr(25));
    std::string soft, hard;
    in >> soft >> hard;
    words.push_back(soft + " " + hard);
  }
  return words;
}

// What a limit of ours becomes in the player: `wanted` where the sandbox's
// root may raise it, otherwise the hard limit it has.
std::string expectedLimit(int resource, rlim_t wanted, bool raised) {
  rlimit now{};
  getrlimit(resource, &now);
  return raised ? limitText(wanted, wanted) : limitText(now.rlim_max, now.rlim_max);
}

std::string inheritedLimit(int resource) {
  rlimit now{};
  getrlimit(resource, &now);
  return limitText(now.rlim_cur, now.rlim_max);
}

}  // namespace

TEST(PlayerBirthTest, ThePlayerIsBornAsItsAccountWithACleanStart) {
  const std::string uid = std::to_string(kSandboxPlayerUid);
  const std::string gid = std::to_string(kSandboxAudioGid);
  const struct {
    const char* what;
    AccountFiles accounts;
    std::string ids;  // the Uid and Gid lines
    std::string groups;
    bool asAccount;
  } cases[] = {
      {"player account", AccountFiles::withPlayer,
       "Uid:\t" + uid + "\t" + uid + "\t" + uid + "\t" + uid + "\nGid:\t" + gid + "\t" + gid +
           "\t" + gid + "\t" + gid + "\n",
       "Groups:\t" + gid + " " + std::to_string(kSandboxGpioGid) + " \n", true},
      {"no player account", AccountFiles::withoutPlayer, "Uid:\t0\t0\t0\t0\nGid:\t0\t0\t0\t0\n", "",
       false},
      {"no account files", AccountFiles::empty, "Uid:\t0\t0\t0\t0\nGid:\t0\t0\t0\t0\n", "", false},
  };
  const std::vector<std::string> birthLines = playerBirthLines();
  const auto notRaised = [&birthLines](const char* line) {
    return std::find(birthLines.begin(), birthLines.end(), line) != birthLines.end();
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    box.prepareLaterStart();
    RunOptions options{.args = {"-d", "/tmp/d.log"},
                       .before = kUntidyStart,
                       .after = "chrt -p $(pgrep -o squeezelite) > /stub/policy",
                       .accounts = c.accounts};
    emulatePlayerCpu(options, true);
    const RunResult result = box.run(options);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 0) << result.err;

    const std::string status = box.read("stub/player.status");
    EXPECT_NE(status.find("Umask:\t0022\n"), std::string::npos) << status;
    EXPECT_NE(status.find(c.ids), std::string::npos) << status;
    if (c.asAccount) {
      EXPECT_NE(status.find(c.groups), std::string::npos) << status;
    }
    EXPECT_NE(status.find("SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n"),
              std::string::npos)
        << status;
    EXPECT_EQ(box.lines("stub/player.fds"), (std::vector<std::string>{"0", "1", "2", "3"}))
        << "ls's own directory is 3";

    const std::vector<std::string> limits = limitWords(box.lines("stub/player.limits"));
    ASSERT_EQ(limits.size(), 2u);
    if (c.asAccount) {
      EXPECT_EQ(limits[0], expectedLimit(RLIMIT_MEMLOCK, playerMemlockBytes("4096:3072"),
                                         !notRaised(kMemlockNotRaisedLine)));
      EXPECT_EQ(limits[1], expectedLimit(RLIMIT_RTPRIO, 45, !notRaised(kRtprioNotRaisedLine)));
    } else {
      EXPECT_EQ(limits[0], inheritedLimit(RLIMIT_MEMLOCK));
      EXPECT_EQ(limits[1], inheritedLimit(RLIMIT_RTPRIO));
    }

    // Born on the player CPU (one call, the child's own), under round-robin.
    EXPECT_EQ(box.lines("stub/birth.calls").size(), 1u);
    EXPECT_NE(box.read("stub/policy").find("SCHED_RR\n"), std::string::npos);
    const std::vector<std::string> log = box.lines("tmp/d.log");
    const bool loggedAsRoot = std::find(log.begin(), log.end(), kPlayerAsRootLine) != log.end();
    EXPECT_EQ(loggedAsRoot, !c.asAccount);
  }
}

TEST(PlayerBirthTest, ThePlayerCannotGainPrivilegesAgain) {
  // Tonewell is started with inheritable and ambient capabilities, which would
  // pass through every exec. The account's player is born with none at all
  // and an empty bounding set; root's own player (no account) keeps root's
  // bounding set, but nothing to pass on either. no_new_privs holds for both
  // (the sandbox sets it for everything it runs; on the appliance only the
  // start does).
  const struct {
    const char* what;
    AccountFiles accounts;
    bool emptyBounding;
  } cases[] = {
      {"player account", AccountFiles::withPlayer, true},
      {"no player account", AccountFiles::withoutPlayer, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    box.prepareLaterStart();
    RunOptions options{.args = {"-d", "/tmp/d.log"},
                       .launcher =
                           "setpriv --inh-caps=-all,+net_raw,+sys_nice "
                           "--ambient-caps=+net_raw",
                       .accounts = c.accounts};
    emulatePlayerCpu(options, true);
    const RunResult result = box.run(options);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string status = box.read("stub/player.status");
    EXPECT_NE(status.find("CapInh:\t0000000000000000\n"), std::string::npos) << status;
    EXPECT_NE(status.find("CapAmb:\t0000000000000000\n"), std::string::npos) << status;
    EXPECT_NE(status.find("NoNewPrivs:\t1\n"), std::string::npos) << status;
    EXPECT_EQ(status.find("CapBnd:\t0000000000000000\n") != std::string::npos, c.emptyBounding)
        << status;
    if (c.emptyBounding) {
      EXPECT_NE(status.find("CapPrm:\t0000000000000000\nCapEff:\t0000000000000000\n"),
                std::string::npos)
          << status;
    }
    const std::vector<std::string> log = box.lines("tmp/d.log");
    EXPECT_EQ(std::find(log.begin(), log.end(), kBoundingNotEmptiedLine), log.end());
  }
}
