// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "network/static_ip.h"
#include "sandbox.h"

namespace {

const char kHostResolv[] = "nameserver 198.51.100.1\n";  // what the sandbox starts with

// Before-text that leaves a process named `name` running during the start,
// as the manager's daemon would be, and waits until /proc shows it.
std::string running(const std::string& name) {
  return "cp /bin/sleep /stub/" + name + "\n/stub/" + name + " 60 >/dev/null 2>&1 &\n" +
         "until grep -qx " + name + " /proc/[0-9]*/comm; do sleep 0.05; done\n";
}

void expectNetworkUntouched(const Sandbox& box) {
  for (const char* stub : {"stub/pkill.args", "stub/ifconfig.args", "stub/route.args"})
    EXPECT_FALSE(box.exists(stub)) << stub;
  EXPECT_EQ(box.read("resolv.conf"), kHostResolv);
}

}  // namespace

// Where there is no eth0, or a program the script cannot hand the address to
// manages it, a start with a static address changes nothing, says what it
// found on the console and in the debug log, and goes on to the player.
TEST(NetworkManagerTest, NoEth0OrAnotherManagerLeavesTheNetworkAlone) {
  const struct {
    const char* name;
    const char* cards;  // the wired cards in place of eth0; nullptr keeps eth0
    std::string before;
    const char* line;
  } cases[] = {
      {"a predictable name", "end0", "",
       "no eth0: the card is end0 — add net.ifnames=0 to the kernel command line; the network "
       "was left as it was"},
      {"no wired card", "", "", "no eth0: no wired card found; the network was left as it was"},
      {"connman", nullptr, running("connmand"),
       "eth0 is managed by connman; the network was left as it was"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    if (c.cards) {
      std::filesystem::remove_all(box.dir() / "net/eth0");
      std::filesystem::create_directories(box.dir() / "net/lo");
      // A wireless card is no wired card.
      box.write("net/wlan0/device/uevent", "");
      box.write("net/wlan0/wireless/x", "");
      if (*c.cards)
        box.write(std::string("net/") + c.cards + "/device/uevent", "");
    }
    box.write("config/network.conf", kStaticNetworkFile);
    box.write("config/tone.conf", kDefaultPlayerFile);
    const RunResult result = box.run({.args = {"-d", "/tmp/d.log"}, .before = c.before});
    ASSERT_FALSE(result.timedOut);
    expectNetworkUntouched(box);
    EXPECT_NE(result.out.find(std::string(c.line) + "\n"), std::string::npos) << result.out;
    std::vector<std::string> log = debugLinesFrom(box, kStaticIpStartLine);
    ASSERT_GE(log.size(), 3U);
    EXPECT_EQ(log[1], std::string("#setStaticIP --> ") + c.line);
    EXPECT_EQ(log[2].rfind("#buildCommand", 0), 0U) << log[2];
    EXPECT_FALSE(box.lines("stub/squeezelite.args").empty());
  }
}

// NetworkManager running, as on Raspberry Pi OS bookworm: its configuration
// is the sandbox's /etc, the host's, which must not leave eth0 to ifupdown.
TEST(NetworkManagerTest, NetworkManagerRunningLeavesTheNetworkAlone) {
  if (std::filesystem::exists("/etc/NetworkManager") || std::filesystem::exists("/etc/network"))
    GTEST_SKIP() << "this machine's own network configuration is in the sandbox's /etc";
  Sandbox box;
  box.write("config/network.conf", kStaticNetworkFile);
  box.write("config/tone.conf", kDefaultPlayerFile);
  const RunResult result =
      box.run({.args = {"-d", "/tmp/d.log"}, .before = running("NetworkManager")});
  ASSERT_FALSE(result.timedOut);
  expectNetworkUntouched(box);
  const std::string line = "eth0 is managed by NetworkManager; the network was left as it was";
  EXPECT_NE(result.out.find(line + "\n"), std::string::npos) << result.out;
  const std::vector<std::string> log = debugLinesFrom(box, kStaticIpStartLine);
  ASSERT_GE(log.size(), 2U);
  EXPECT_EQ(log[1], "#setStaticIP --> " + line);
}

// BusyBox's DHCP client alone is stopped by the script, as ever.
TEST(NetworkManagerTest, UdhcpcRunningTakesTheScript) {
  Sandbox box;
  box.write("config/network.conf", kStaticNetworkFile);
  box.write("config/tone.conf", kDefaultPlayerFile);
  const RunResult result = box.run({.args = {"-d", "/tmp/d.log"}, .before = running("udhcpc")});
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(box.read("stub/pkill.args"), "udhcpc\n");
  EXPECT_EQ(box.read("resolv.conf"), "nameserver 192.168.1.1\n");
  EXPECT_EQ(result.out.find("the network was left as it was"), std::string::npos);
}

// irqbalance would move the USB interrupts the start has just steered: the
// start says so once, after its greeting, and goes on.
TEST(NetworkManagerTest, IrqbalanceRunningIsNamedAfterTheGreeting) {
  Sandbox box;
  box.prepareLaterStart();
  const RunResult result = box.run({.before = running("irqbalance")});
  ASSERT_FALSE(result.timedOut);
  const size_t greeting = result.out.find("Loading audio devices ...\n");
  const std::string warning =
      "irqbalance is running: it moves the USB interrupts off CPU 2 again; disable it "
      "(systemctl disable --now irqbalance)\n";
  const size_t line = result.out.find(warning);
  ASSERT_NE(greeting, std::string::npos) << result.out;
  ASSERT_NE(line, std::string::npos) << result.out;
  EXPECT_LT(greeting, line);
  EXPECT_EQ(result.out.find("irqbalance", line + warning.size()), std::string::npos) << result.out;
  // Without it, no such line.
  Sandbox quiet;
  quiet.prepareLaterStart();
  EXPECT_EQ(quiet.run().out.find("irqbalance"), std::string::npos);
}
