// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "appliance/config.h"
#include "network/static_ip.h"
#include "player_cpu.h"
#include "sandbox.h"

namespace {

// Starts the program in a throwaway sandbox with a chosen network.conf and checks what it did to
// the network. Commands leave their arguments in files under stub/, so a test reads those files,
// resolv.conf and the debug log once the run is over. Accepted settings must give the exact
// commands; refused settings and DHCP must give none and leave resolv.conf as it was.
const char kHostResolv[] = "nameserver 198.51.100.1\n";  // what the sandbox starts with

// Both settings files are in place before the run, and no input is passed. The timeout check is an
// EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
RunResult laterStart(Sandbox& box, const std::string& networkFile) {
  box.write("config/network.conf", networkFile);
  box.write("config/tone.conf", kDefaultPlayerFile);
  RunResult result = box.run({.args = {"-d", "/tmp/d.log"}});
  EXPECT_FALSE(result.timedOut);
  return result;
}

// The script and the private folder it ran from are gone; only the debug log
// stays in /tmp.
void expectOnlyTheLogInTmp(const Sandbox& box) {
  std::vector<std::string> names;
  // Not recursive, but a leftover folder is listed by its own name, so it breaks the comparison
  // just as a leftover file does.
  for (const auto& entry : std::filesystem::directory_iterator(box.dir() / "tmp"))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"d.log"});
}

void expectExampleApplied(const Sandbox& box) {
  EXPECT_EQ(box.read("stub/pkill.args"), "udhcpc\n");
  EXPECT_EQ(box.read("stub/ifconfig.args"),
            "eth0 192.168.1.20 netmask 255.255.255.0 broadcast 192.168.1.255 up\n");
  EXPECT_EQ(box.read("stub/route.args"), "add default gw 192.168.1.1\n");
  EXPECT_EQ(box.read("resolv.conf"), "nameserver 192.168.1.1\n");
  expectOnlyTheLogInTmp(box);
}

// A command that ran would have left its record, so a missing file is the proof that it did not.
// Used for refused settings and for DHCP alike.
void expectNetworkUntouched(const Sandbox& box) {
  for (const char* stub : {"stub/pkill.args", "stub/ifconfig.args", "stub/route.args"})
    EXPECT_FALSE(box.exists(stub)) << stub;
  EXPECT_EQ(box.read("resolv.conf"), kHostResolv);
  expectOnlyTheLogInTmp(box);
}

}  // namespace

TEST(NetworkStaticIpTest, ExampleSettingsAreAppliedAndTheScriptRemoved) {
  Sandbox box;
  laterStart(box, kStaticNetworkFile);
  expectExampleApplied(box);
}

// Every line spelled out, not taken from the code's constants: the debug log
// is an interface that owners' notes and scripts rely on.
TEST(NetworkStaticIpTest, DebugLogOfALaterStartWithAStaticFile) {
  Sandbox box;
  box.write("config/network.conf", kStaticNetworkFile);
  box.write("config/tone.conf", kDefaultPlayerFile);
  // The player's process number differs from run to run, so it is recorded here and built into the
  // expected affinity line below.
  RunOptions options = {.args = {"-d", "/tmp/d.log"}, .after = "pgrep squeezelite > /stub/pid"};
  emulatePlayerCpu(options, true);
  const RunResult result = box.run(options);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.status, 0);
  std::vector<std::string> expected = {
      "tone_well started with debug option",
      "#setIrqUsbAffinity# init",
      "### Load network config start",
      "IP=192.168.1.20",
      "Netmask=255.255.255.0",
      "Broadcast=192.168.1.255",
      "DefaultRoute=192.168.1.1",
      "###setStaticIP start",
      "#buildCommand (Config &config)# squeezelite -z -D -n Tonewell -M Tonewell "
      "-a 40:4::0 -b 4096:3072 -p 45",
  };
  // The limits the sandbox's root cannot raise; on the appliance there are none.
  const std::vector<std::string> birth = playerBirthLines();
  // The vectors are compared in order, so these lines must go in after the player's command line
  // and before the affinity and scheduler lines.
  expected.insert(expected.end(), birth.begin(), birth.end());
  expected.insert(expected.end(),
                  {
                      "#setProcessAffinity# debug squeezelite pid-->" + box.lines("stub/pid").at(0),
                      "#setScheduler# --> applying RR scheduler to squeezelite with priority 44 "
                      "below its output thread's 45",
                  });
  EXPECT_EQ(box.lines("tmp/d.log"), expected);
}

// Settings that cannot work are refused whole, before anything is run or
// handed to a manager: the console and the debug log name the file and why.
TEST(NetworkStaticIpTest, ASettingThatCannotWorkRunsNothing) {
  const std::string file = std::string(kSettingsFolder) + "/network.conf: ";
  const std::string left = "; the network was left as it was";
  // Fills in all four settings, so a case can spoil one value and keep the rest valid.
  const auto settings = [](const char* ip, const char* netmask, const char* broadcast,
                           const char* route) {
    return std::string("IP=") + ip + "\nNetmask=" + netmask + "\nBroadcast=" + broadcast +
           "\nDefaultRoute=" + route + "\n";
  };
  const struct {
    const char* name;
    std::string file;
    const char* why;
  } cases[] = {
      {"lower-case dhcp", "IP=dhcp\n", "dhcp is neither DHCP nor an address such as 192.168.1.20"},
      {"no default route", "IP=192.168.1.20\nNetmask=255.255.255.0\nBroadcast=192.168.1.255\n",
       " is no address such as 192.168.1.1"},
      {"carriage returns",
       "IP=192.168.1.20\r\nNetmask=255.255.255.0\r\nBroadcast=192.168.1.255\r\n"
       "DefaultRoute=192.168.1.1\r\n",
       "192.168.1.20? is neither DHCP nor an address such as 192.168.1.20"},
      {"a group above 255",
       settings("192.168.1.256", "255.255.255.0", "192.168.1.255", "192.168.1.1"),
       "192.168.1.256 is neither DHCP nor an address such as 192.168.1.20"},
      {"a shell word",
       settings("192.168.1.20", "255.255.255.0", "192.168.1.255", "1.1.1.1;touch$IFS/stub/pwned"),
       "1.1.1.1;touch$IFS/stub/pwned is no address such as 192.168.1.1"},
      {"a netmask with gaps",
       settings("192.168.1.20", "255.0.255.0", "192.168.1.255", "192.168.1.1"),
       "255.0.255.0 is no netmask: its one bits are not all leading, as in 255.255.255.0"},
      {"another network's broadcast",
       settings("192.168.1.20", "255.255.255.0", "192.168.2.255", "192.168.1.1"),
       "192.168.2.255 is not the broadcast address of 192.168.1.20/24, which is 192.168.1.255"},
      {"a gateway outside the network",
       settings("192.168.1.20", "255.255.255.0", "192.168.1.255", "10.0.0.1"),
       "10.0.0.1 is outside the network of 192.168.1.20/24"},
      {"a leading zero",
       settings("192.168.001.010", "255.255.255.0", "192.168.1.255", "192.168.1.1"),
       "192.168.001.010 has a group with a leading zero, which some tools read as octal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    const RunResult result = laterStart(box, c.file);
    expectNetworkUntouched(box);
    // The shell-word case's route would create this file if a shell ever ran it.
    EXPECT_FALSE(box.exists("stub/pwned"));
    const std::string line = file + c.why + left;
    EXPECT_NE(result.out.find(line + "\n"), std::string::npos) << result.out;
    const std::vector<std::string> log = box.lines("tmp/d.log");
    const auto start = std::find(log.begin(), log.end(), kStaticIpStartLine);
    ASSERT_NE(start, log.end());
    // The two lines after the start line are read by index, so at least three entries must remain,
    // counting the start line itself.
    ASSERT_GE(log.end() - start, 3);
    EXPECT_EQ(start[1], kStaticIpRefusedLine);
    EXPECT_EQ(start[2], "#setStaticIP --> " + line);
  }
}

// Blanks and a carriage return around the word are tolerated, unlike the lower-case spelling
// refused above. In the first-start case network.conf is absent and the word arrives as typed
// input.
TEST(NetworkStaticIpTest, TheWordDhcpRunsNoNetworkCommand) {
  const struct {
    const char* name;
    std::optional<std::string> file;  // nothing: first start
    const char* input;
  } cases[] = {
      {"later start", "IP=DHCP\n", ""},
      {"a Windows line end", "IP=DHCP\r\n", ""},
      {"blanks around it", "IP= DHCP \n", ""},
      {"first start", std::nullopt, "DHCP\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    if (c.file)
      box.write("config/network.conf", *c.file);
    box.write("config/tone.conf", kDefaultPlayerFile);
    const RunResult result = box.run({.args = {"-d", "/tmp/d.log"}, .input = c.input});
    ASSERT_FALSE(result.timedOut);
    expectNetworkUntouched(box);
    const std::vector<std::string> log = box.lines("tmp/d.log");
    // A refused static file still logs this line before its reason; with DHCP the static setup
    // must not even begin.
    EXPECT_EQ(std::count(log.begin(), log.end(), kStaticIpStartLine), 0);
  }
}
