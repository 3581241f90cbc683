// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "network/static_ip.h"
#include "player_cpu.h"
#include "sandbox.h"

namespace {

const char kHostResolv[] = "nameserver 198.51.100.1\n";  // what the sandbox starts with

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
  expected.insert(expected.end(), birth.begin(), birth.end());
  expected.insert(expected.end(),
                  {
                      "#setProcessAffinity# debug squeezelite pid-->" + box.lines("stub/pid").at(0),
                      "#setScheduler# --> applying RR scheduler to squeezelite with priority 44 "
                      "below its output thread's 45",
                  });
  EXPECT_EQ(box.lines("tmp/d.log"), expected);
}

TEST(NetworkStaticIpTest, ASettingThatIsNoDottedAddressRunsNothing) {
  const struct {
    const char* name;
    const char* file;
  } cases[] = {
      {"lower-case dhcp", "IP=dhcp\n"},
      {"no default route", "IP=192.168.1.20\nNetmask=255.255.255.0\nBroadcast=192.168.1.255\n"},
      {"carriage returns",
       "IP=192.168.1.20\r\nNetmask=255.255.255.0\r\nBroadcast=192.168.1.255\r\n"
       "DefaultRoute=192.168.1.1\r\n"},
      {"a group above 255",
       "IP=192.168.1.256\nNetmask=255.255.255.0\nBroadcast=192.168.1.255\n"
       "DefaultRoute=192.168.1.1\n"},
      {"a shell word",
       "IP=192.168.1.20\nNetmask=255.255.255.0\nBroadcast=192.168.1.255\n"
       "DefaultRoute=1.1.1.1;touch$IFS/stub/pwned\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    laterStart(box, c.file);
    expectNetworkUntouched(box);
    EXPECT_FALSE(box.exists("stub/pwned"));
    const std::vector<std::string> log = box.lines("tmp/d.log");
    const auto start = std::find(log.begin(), log.end(), kStaticIpStartLine);
    ASSERT_NE(start, log.end());
    ASSERT_NE(start + 1, log.end());
    EXPECT_EQ(start[1], kStaticIpRefusedLine);
  }
}

TEST(NetworkStaticIpTest, TheWordDhcpRunsNoNetworkCommand) {
  const struct {
    const char* name;
    std::optional<std::string> file;  // nothing: first start
    const char* input;
  } cases[] = {
      {"later start", "IP=DHCP\n", ""},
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
    EXPECT_EQ(std::count(log.begin(), log.end(), kStaticIpStartLine), 0);
  }
}
