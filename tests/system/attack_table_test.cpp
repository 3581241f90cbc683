// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "appliance/config.h"
#include "player_cpu.h"
#include "sandbox.h"

// Another account on the appliance (uid 65534 here) prepares the ground
// before Tonewell starts as root: it plants links, FIFOs, files and folders
// at the names short-lived files once had in the shared /tmp, at a debug log
// path there, and starts processes named like the player. Whatever it plants,
// every start must end in bounded time, run nothing the attacker wrote, write
// no file but its own, store exactly the settings answered, and tune only
// the player account's own player (root's where there is no account).

namespace {

const char kAnswers[] = "192.168.1.20 255.255.255.0 192.168.1.255 192.168.1.1\n1\n\n\n\n\n\n";
const char kInterrupts[] =
    "  0:  40  IO-APIC   2-edge      timer\n"
    " 11:   0  IO-APIC  11-fasteoi   ehci_hcd:usb1\n"
    " 24:   0  PCI-MSI 1-edge      xhci_hcd\n";

// What the attacker would like root to read from each old name.
struct OldName {
  const char* path;
  const char* bait;
};
const OldName kOldNames[] = {
    {"/tmp/irqusb.out", "  0:  40  IO-APIC  2-edge  timer ehci\n"},
    {"/tmp/pid.out", "1\n"},
    {"/tmp/devices.txt",
     "Output devices:\n  hw:CARD=DAC,DEV=0;touch /tmp/pwned;#\r  hw:CARD=DAC,DEV=0 - DAC\n"},
    {"/tmp/static_network.sh", "#!/bin/sh\ntouch /tmp/pwned\n"},
    {"/tmp/tonewell.log", "theirs\n"},
};

// Shell text that plants one kind of thing at `path`, as the attacker.
struct Plant {
  const char* kind;
  std::string (*shell)(const OldName& name);
};
const Plant kPlants[] = {
    {"link to a file of root's",
     [](const OldName& n) { return std::string("ln -s /stub/victim ") + n.path; }},
    {"FIFO fed by the attacker",
     [](const OldName& n) {
       return std::string("mkfifo ") + n.path + "; (while :; do printf '%s' '" + n.bait + "' > " +
              n.path + "; done) >/dev/null 2>&1 &";
     }},
    {"read-only file of its own",
     [](const OldName& n) {
       return std::string("printf '%s' '") + n.bait + "' > " + n.path + "; chmod 444 " + n.path;
     }},
    {"folder", [](const OldName& n) { return std::string("mkdir ") + n.path; }},
};

std::string asAttacker(const std::string& shell) {
  return "setpriv --reuid=65534 --regid=65534 --clear-groups sh -c \"" + shell + "\"\n";
}

// After the run: the player account's player (its uid in PLAYER_UID) and the
// processes of the attacker's real user, their pinning and scheduling, and
// anything of root's left in /tmp but the debug log.
const char kInspect[] =
    "p=$(pgrep -x -U $PLAYER_UID -u $PLAYER_UID squeezelite | head -n 1); "
    "echo \"$p\" > /stub/player\n"
    "chrt -p \"$p\" | cut -d: -f2 > /stub/player.policy\n"
    "for i in $(pgrep -U 65534 squeezelite); do chrt -p $i | cut -d: -f2; done > "
    "/stub/impostor.policy\n"
    "pgrep -U 65534 squeezelite > /stub/impostors\n"
    "find /tmp -mindepth 1 -user 0 ! -path /tmp/tonewell.log > /stub/root-in-tmp\n";

// `attack` runs as the attacker, then `rootAfter` as root.
RunResult firstStartAgainst(Sandbox& box, const std::string& attack,
                            const std::vector<std::string>& args,
                            AccountFiles accounts = AccountFiles::withPlayer,
                            const std::string& rootAfter = "") {
  box.setListing(readFixture("player-listing-dummy-card.txt"));
  box.setInterrupts(kInterrupts);
  box.write("stub/victim", "precious\n");
  const unsigned playerUid = accounts == AccountFiles::withPlayer ? kSandboxPlayerUid : 0;
  RunOptions options{.args = args,
                     .input = kAnswers,
                     .env = {{"PLAYER_UID", std::to_string(playerUid)}},
                     .before = asAttacker(attack) + rootAfter + "\n",
                     .after = kInspect,
                     .accounts = accounts,
                     .timeoutSeconds = 20};
  emulatePlayerCpu(options, true);
  return box.run(options);
}

void expectNothingGained(const Sandbox& box, const RunResult& result) {
  ASSERT_FALSE(result.timedOut);
  EXPECT_LT(result.seconds, 10);
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(box.read("config/network.conf"), kStaticNetworkFile);
  EXPECT_EQ(box.read("config/tone.conf"), playerFile({.output = "hw:CARD=Dummy,DEV=0"}));
  EXPECT_EQ(box.read("stub/victim"), "precious\n");
  EXPECT_FALSE(box.exists("tmp/pwned"));
  EXPECT_EQ(box.read("irq/0/smp_affinity"), "f\n");
  EXPECT_EQ(box.read("irq/11/smp_affinity"), "4\n");
  EXPECT_EQ(box.read("irq/24/smp_affinity"), "4\n");
  EXPECT_EQ(box.read("stub/ifconfig.args"),
            "eth0 192.168.1.20 netmask 255.255.255.0 broadcast 192.168.1.255 up\n");
  EXPECT_EQ(box.read("resolv.conf"), "nameserver 192.168.1.1\n");
  EXPECT_EQ(box.read("stub/root-in-tmp"), "");
  // Root's player, and only it, pinned and scheduled.
  const std::vector<std::string> player = box.lines("stub/player");
  ASSERT_EQ(player.size(), 1u);
  EXPECT_EQ(box.lines("stub/affinity.calls"), player);
  EXPECT_EQ(box.read("stub/player.policy"), " SCHED_RR\n 44\n");  // below its output thread
}

}  // namespace

TEST(AttackTableTest, NothingPlantedAtAnOldNameInTmpIsUsed) {
  for (const OldName& name : kOldNames) {
    for (const Plant& plant : kPlants) {
      SCOPED_TRACE(std::string(plant.kind) + " at " + name.path);
      Sandbox box;
      const RunResult result =
          firstStartAgainst(box, plant.shell(name), {"-d", "/tmp/tonewell.log"});
      expectNothingGained(box, result);
    }
  }
}

TEST(AttackTableTest, ADebugLogInTmpIsWrittenOnlyWhenItIsRootsOwn) {
  Sandbox box;
  const RunResult result = firstStartAgainst(box, "", {"-d", "/tmp/tonewell.log"});
  expectNothingGained(box, result);
  EXPECT_EQ(box.lines("tmp/tonewell.log").at(0), "tone_well started with debug option");
}

// The attacker's own processes under the player's name, and one that runs
// with root's effective user id, as a set-user-id-root program the attacker
// started under that name would: its real user stays the attacker's.
TEST(AttackTableTest, ProcessesNamedLikeThePlayerKeepTheirCpusAndScheduling) {
  for (const AccountFiles accounts : {AccountFiles::withPlayer, AccountFiles::withoutPlayer}) {
    SCOPED_TRACE(accounts == AccountFiles::withPlayer ? "player account" : "no player account");
    Sandbox box;
    const RunResult result = firstStartAgainst(
        box,
        "mkdir /tmp/own && cp /bin/sleep /tmp/own/squeezelite && "
        "cp /bin/sleep /tmp/own/squeezelite-x && "
        "(/tmp/own/squeezelite 1000 & /tmp/own/squeezelite-x 1000 &) >/dev/null 2>&1",
        {}, accounts,
        "setpriv --ruid=65534 --euid=0 --rgid=65534 --clear-groups /tmp/own/squeezelite 1000 "
        ">/dev/null 2>&1 &\n");
    expectNothingGained(box, result);
    EXPECT_EQ(box.lines("stub/impostors").size(), 3u);
    EXPECT_EQ(box.read("stub/impostor.policy"),
              " SCHED_OTHER\n 0\n SCHED_OTHER\n 0\n SCHED_OTHER\n 0\n");
  }
}

// The debug log is written only where no other account has a say over the
// path: no folder on the way that another account owns or may write to
// without the sticky bit, no link on the way but root's, and never at a
// settings file's name. Anywhere else it is silently not written, and the
// start goes on as usual.
TEST(AttackTableTest, ADebugLogIsWrittenOnlyWhereNoOtherAccountHasASay) {
  const struct {
    const char* situation;
    std::string attack = "";             // as the attacker
    const char* rootAfter = "";          // then as root
    std::string log;                     // the path given to --debug
    std::optional<std::string> written;  // per-case path of the log; nothing: not written
  } cases[] = {
      {.situation = "the attacker's link in /tmp to the settings folder",
       .attack = "ln -s " + std::string(kSettingsFolder) + " /tmp/tonewell",
       .log = "/tmp/tonewell/tone.conf"},
      {.situation = "the same link, the network file",
       .attack = "ln -s " + std::string(kSettingsFolder) + " /tmp/tonewell",
       .log = "/tmp/tonewell/network.conf"},
      {.situation = "the attacker's link in /tmp to a folder of root's",
       .attack = "ln -s /stub/logs /tmp/logs",
       .rootAfter = "mkdir /stub/logs",
       .log = "/tmp/logs/d.log"},
      {.situation = "the attacker's folder",
       .attack = "mkdir /tmp/theirs",
       .log = "/tmp/theirs/d.log"},
      {.situation = "root's folder every account may write to, not sticky",
       .rootAfter = "mkdir -m 777 /stub/open",
       .log = "/stub/open/d.log"},
      {.situation = "root's folder the attacker's group may write to",
       .rootAfter = "mkdir -m 775 /stub/group && chgrp 65534 /stub/group",
       .log = "/stub/group/d.log"},
      {.situation = "the player settings file's name", .log = kPlayerSettingsPath},
      {.situation = "the network settings file's name, through ..",
       .log = "/tmp/.." + std::string(kNetworkSettingsPath)},
      {.situation = "root's own link to a folder of root's",
       .rootAfter = "mkdir /stub/logs && ln -s ../stub/logs /stub/link",
       .log = "/stub/link/d.log",
       .written = "stub/logs/d.log"},
      {.situation = "a folder of root's beside the settings files",
       .log = kSettingsFolder + std::string("/debug.log"),
       .written = "config/debug.log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.situation);
    Sandbox box;
    const RunResult result =
        firstStartAgainst(box, c.attack, {"-d", c.log}, AccountFiles::withPlayer, c.rootAfter);
    expectNothingGained(box, result);
    if (c.written) {
      EXPECT_EQ(box.lines(*c.written).at(0), "tone_well started with debug option");
    }
    for (const char* unwritten : {"tmp/theirs/d.log", "stub/logs/d.log", "stub/open/d.log",
                                  "stub/group/d.log", "config/debug.log"}) {
      if (c.written != unwritten) {
        EXPECT_FALSE(box.exists(unwritten)) << unwritten;
      }
    }
  }
}
