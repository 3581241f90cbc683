// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/start_lock.h"
#include "app/usage.h"
#include "appliance/config.h"
#include "player_cpu.h"
#include "sandbox.h"

// What an owner's slip, or another account, could still make a start do:
// two starts at once, a debug option that swallows the next option, a debug
// path that names a device or a FIFO, a NUL byte in a settings value.

namespace {

// Shell text that lists every file the sandbox lets a start change, with its
// type, mode, owner and size, and then the checksum of every regular one.
// /stub/snap holds the lists themselves and what the test records.
const char kSnap[] =
    "snap() {\n"
    "  find /tonewell /tmp /proc/irq /run /stub /etc/resolv.conf -path /stub/snap -prune -o "
    "-printf '%y %m %U %s %p\\n' | sort\n"
    "  find /tonewell /tmp /proc/irq /run /stub /etc/resolv.conf -path /stub/snap -prune -o "
    "-type f -exec md5sum {} + | sort\n"
    "}\n"
    "mkdir -p /stub/snap\n";

std::string asAttacker(const std::string& shell) {
  return "setpriv --reuid=65534 --regid=65534 --clear-groups sh -c \"" + shell + "\"\n";
}

// A console or debug line naming a settings file: `before`, the path, `after`.
std::string lineNotUsed(const char* before, const char* path, const char* after) {
  return before + std::string(path) + ": " + after;
}

}  // namespace

// A first start waits at its first question on tty1 for hours; the owner
// logs in over SSH and types tonewell. The second start names the first,
// changes nothing and ends with status 1; help, version and the check still
// answer while the first runs; the first then goes on with its answers and
// is the only one to store settings and start a player.
TEST(HazardsTest, ASecondStartWhileTheFirstWaitsAtItsQuestionChangesNothing) {
  Sandbox box;
  box.write("config/tone.conf", kDefaultPlayerFile);
  box.setInterrupts(readFixture("proc-interrupts-4cpu-usb.txt"));
  box.write("tmp/second.log", "from an earlier run\n");
  RunOptions options{
      .args = {"-d", "/tmp/second.log"},
      // Were it not refused, the second would store DHCP over the first's
      // answers.
      .input = "DHCP\n",
      .before = std::string(kSnap) +
                "mkfifo /stub/first.in\n"
                "/sandbox/tonewell -d /tmp/first.log < /stub/first.in > /stub/snap/first.out "
                "2>&1 &\n"
                "first=$!\n"
                "exec 3> /stub/first.in\n"
                "echo $first > /stub/snap/first.pid\n"
                // At its first question: something printed after the greeting.
                "until awk 'f { n += length($0) + 1 } /Loading audio devices/ { f = 1 } "
                "END { exit !(n > 0) }' /stub/snap/first.out; do sleep 0.05; done\n"
                "snap > /stub/snap/before\n",
      .after =
          "snap > /stub/snap/after\n"
          "kill -0 $first && echo waiting > /stub/snap/first.state\n"
          "for o in --help --version --check; do\n"
          "  /sandbox/tonewell $o > /stub/snap/o$o 2>&1; echo $? >> /stub/snap/o$o\n"
          "done\n"
          "snap > /stub/snap/options\n"
          "printf '192.168.1.20 255.255.255.0 192.168.1.255 192.168.1.1\\n' >&3\n"
          "exec 3>&-\n"
          "wait $first; echo $? > /stub/snap/first.status\n"
          "pgrep -c squeezelite > /stub/snap/players\n",
      .timeoutSeconds = 40};
  emulatePlayerCpu(options, true);
  const RunResult result = box.run(options);
  ASSERT_FALSE(result.timedOut);

  const std::string first = box.lines("stub/snap/first.pid").at(0);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, startRunningLine(std::stoi(first)) + "\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(box.read("stub/snap/first.state"), "waiting\n");
  const std::string before = box.read("stub/snap/before");
  EXPECT_NE(before.find("/run/tonewell.lock"), std::string::npos) << before;
  EXPECT_EQ(box.read("stub/snap/after"), before);
  EXPECT_EQ(box.read("tmp/second.log"), "from an earlier run\n");

  // The owner's questions take no lock and answer beside the running start.
  EXPECT_EQ(box.read("stub/snap/o--help"), usageText() + "0\n");
  EXPECT_EQ(box.read("stub/snap/o--version"), versionText() + "0\n");
  const std::vector<std::string> check = box.lines("stub/snap/o--check");
  ASSERT_GE(check.size(), 2u);
  EXPECT_EQ(check.end()[-2].rfind("Tuning differs:", 0), 0u) << check.end()[-2];
  EXPECT_EQ(check.back(), "1");
  EXPECT_EQ(box.read("stub/snap/options"), before);

  // The first goes on as if alone.
  EXPECT_EQ(box.read("stub/snap/first.status"), "0\n") << box.read("stub/snap/first.out");
  EXPECT_EQ(box.read("config/network.conf"), kStaticNetworkFile);
  EXPECT_EQ(box.read("stub/ifconfig.args"),
            "eth0 192.168.1.20 netmask 255.255.255.0 broadcast 192.168.1.255 up\n");
  EXPECT_EQ(box.read("stub/squeezelite.args"), kDefaultPlayerArgs);
  EXPECT_EQ(box.read("stub/snap/players"), "1\n");
  EXPECT_EQ(box.lines("tmp/first.log").at(0), "tone_well started with debug option");
}

// Opening a device for writing may act on it (/dev/ptmx makes a new
// terminal, a tty may become the start's own), and a FIFO's reader learns of
// every writer. A debug path that names anything but a regular file is
// therefore never opened for writing, not even once to be turned away; the
// start goes on without its log. The system calls tell, where strace is
// there to trace them; the attacker's FIFO tells by itself.
TEST(HazardsTest, ADebugPathThatIsNoRegularFileIsNeverOpenedForWriting) {
  const bool traced = access("/usr/bin/strace", X_OK) == 0;
  if (!traced)
    GTEST_LOG_(INFO) << "no strace: only the FIFO's reader tells";
  const struct {
    const char* what;
    const char* path;
    const char* name;  // the last component, as openat names it
    std::string attack;
  } cases[] = {
      {"terminal", "/dev/tty", "tty", ""},
      {"terminal multiplexer", "/dev/ptmx", "ptmx", ""},
      {"null device", "/dev/null", "null", ""},
      {"full device", "/dev/full", "full", ""},
      {"the attacker's FIFO with a reader waiting", "/tmp/d.log", "d.log",
       asAttacker("mkfifo -m 666 /tmp/d.log; "
                  "(cat /tmp/d.log > /dev/null; echo opened > /tmp/opened) > /dev/null 2>&1 &")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    box.prepareLaterStart();
    box.setInterrupts(readFixture("proc-interrupts-4cpu-usb.txt"));
    RunOptions options{.args = {"-d", c.path},
                       .before = c.attack + "sleep 0.2\n",
                       .after = "sleep 0.2\n",
                       .launcher = traced ? "strace -qq -y -e trace=open,openat,creat "
                                            "-o /stub/opens"
                                          : ""};
    emulatePlayerCpu(options, true);
    // LeakSanitizer cannot work under ptrace: a sanitizer build traced by
    // strace leaves it out.
    if (traced) {
      for (auto& [name, value] : options.env)
        if (name == "ASAN_OPTIONS")
          value += ":detect_leaks=0";
    }
    const RunResult result = box.run(options);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(box.read("stub/squeezelite.args"), kDefaultPlayerArgs);
    EXPECT_FALSE(box.exists("tmp/opened"));
    if (traced) {
      // The start's own opens only: its children (the player, which stays)
      // are not traced.
      const std::vector<std::string> opens = box.lines("stub/opens");
      ASSERT_FALSE(opens.empty());
      const std::string quoted = std::string("\"") + c.name + "\"";
      const std::string absolute = std::string("\"") + c.path + "\"";
      for (const std::string& line : opens) {
        if (line.find(quoted) == std::string::npos && line.find(absolute) == std::string::npos)
          continue;
        EXPECT_EQ(line.find("O_WRONLY"), std::string::npos) << line;
        EXPECT_EQ(line.find("O_RDWR"), std::string::npos) << line;
      }
    }
  }
}

// A NUL byte in a value would end the command where it stands: the player
// would be started without the options that follow, with status 0. The line
// is not used, the console and the debug log name the file and the key, and
// the rest of the command stays whole.
TEST(HazardsTest, ANulByteInASettingsValueCutsNoCommand) {
  using namespace std::string_literals;
  const std::string withServer = playerFile({.server = "10.0.0.2:3483"});
  const struct {
    const char* what;
    std::string networkFile;
    std::string playerFile;
    std::string shown;   // the console line
    std::string debug;   // the debug line
    std::string args;    // what the player was given
    bool staticAddress;  // whether eth0 was given its address
  } cases[] = {
      {"player name", "IP=DHCP\n",
       "Output=\nPlayerName=Kit\0chen\nModelName=Tonewell\nServer=10.0.0.2:3483\n"
       "AlsaParams=40:4::0\nBuffer=4096:3072\nPriority=45\n"s,
       lineNotUsed("Line not used in ", kPlayerSettingsPath, "PlayerName holds a NUL byte."),
       lineNotUsed("#readConfig# line not used in ", kPlayerSettingsPath,
                   "PlayerName holds a NUL byte"),
       playerArgs({.playerName = "", .server = "10.0.0.2:3483"}), false},
      {"additional options", "IP=DHCP\n",
       withServer + "AdditionalOptions=-C 5\0; touch /tmp/pwned\n"s,
       lineNotUsed("Line not used in ", kPlayerSettingsPath, "AdditionalOptions holds a NUL byte."),
       lineNotUsed("#readConfig# line not used in ", kPlayerSettingsPath,
                   "AdditionalOptions holds a NUL byte"),
       playerArgs({.server = "10.0.0.2:3483"}), false},
      {"netmask",
       "IP=192.168.1.20\nNetmask=255.255.255.0\0\nBroadcast=192.168.1.255\n"
       "DefaultRoute=192.168.1.1\n"s,
       kDefaultPlayerFile,
       lineNotUsed("Line not used in ", kNetworkSettingsPath, "Netmask holds a NUL byte."),
       lineNotUsed("#loadNetworkCfg# line not used in ", kNetworkSettingsPath,
                   "Netmask holds a NUL byte"),
       kDefaultPlayerArgs, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    box.write("config/network.conf", c.networkFile);
    box.write("config/tone.conf", c.playerFile);
    box.setInterrupts(readFixture("proc-interrupts-4cpu-usb.txt"));
    RunOptions options{.args = {"-d", "/tmp/d.log"}};
    emulatePlayerCpu(options, true);
    const RunResult result = box.run(options);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find(c.shown + "\n"), std::string::npos) << result.out;
    const std::vector<std::string> log = box.lines("tmp/d.log");
    EXPECT_NE(std::find(log.begin(), log.end(), c.debug), log.end());
    EXPECT_EQ(box.read("stub/squeezelite.args"), c.args);
    EXPECT_EQ(box.exists("stub/ifconfig.args"), c.staticAddress);
    EXPECT_FALSE(box.exists("tmp/pwned"));
    // The settings files stay as the owner left them.
    EXPECT_EQ(box.read("config/network.conf"), c.networkFile);
    EXPECT_EQ(box.read("config/tone.conf"), c.playerFile);
  }
}

// Joined to the option, a path that begins with "-" can mean nothing but a
// path: the start takes it.
TEST(HazardsTest, AJoinedDebugPathThatBeginsWithADashIsTaken) {
  for (const char* option : {"--debug=-x.log", "-d-x.log"}) {
    SCOPED_TRACE(option);
    Sandbox box;
    box.prepareLaterStart();
    RunOptions options{.args = {option}, .before = "cd /tmp"};
    emulatePlayerCpu(options, true);
    const RunResult result = box.run(options);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(box.lines("tmp/-x.log").at(0), "tone_well started with debug option");
  }
}
