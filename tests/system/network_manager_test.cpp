// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "network/manager_apply.h"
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

// The owner's files and the stand-ins' records of each manager's road, as a
// case prepares them in the sandbox's writable /etc and finds them after.
struct ManagerCase {
  const char* name;
  const char* daemon;             // the process that runs, as /proc names it; nullptr: none
  const char* finding = nullptr;  // how the start names the manager
  // Files in the sandbox's /etc before the start (path below /etc, text).
  std::vector<std::pair<std::string, std::string>> etc;
  // Files in /stub before the start: a stand-in's answer or failure.
  std::vector<std::pair<std::string, std::string>> stub;
  // After the finding on the console and in the log; nullptr: the start says
  // nothing of the network.
  const char* suffix = nullptr;
  // Each stand-in's record of its calls; one not named is never called.
  std::vector<std::pair<std::string, std::string>> calls;
  // Files of /etc after the start; an empty text: the file is not there.
  std::vector<std::pair<std::string, std::string>> after;
  const char* failedStep = nullptr;  // the debug log's failed step line, when one fails
  // resolv.conf after the start; nullptr: as the sandbox began with it.
  const char* resolv = nullptr;
  // eth0 holds the static address, route and name server before the start.
  bool held = false;
};

// What ip(8) shows, and resolv.conf holds, where eth0 has the example's
// static address.
const char kHeldAddress[] =
    "2: eth0    inet 192.168.1.20/24 brd 192.168.1.255 scope global eth0\\       valid_lft "
    "forever preferred_lft forever\n";
const char kHeldRoute[] = "default via 192.168.1.1 dev eth0 proto static\n";
const char kHeldResolv[] = "nameserver 192.168.1.1\n";

const char* const kManagerStubs[] = {"nmcli",  "networkctl", "dhcpcd",     "ifup",
                                     "ifdown", "ip",         "systemd-run"};

RunResult runManagerCase(Sandbox& box, const ManagerCase& c, const char* networkFile) {
  for (const auto& [path, text] : c.etc)
    box.write("etc/" + path, text);
  for (const auto& [path, text] : c.stub)
    box.write("stub/" + path, text);
  if (c.held) {
    box.write("stub/ip.addr", kHeldAddress);
    box.write("stub/ip.route", kHeldRoute);
    box.write("resolv.conf", kHeldResolv);
  }
  box.write("config/network.conf", networkFile);
  box.write("config/tone.conf", kDefaultPlayerFile);
  // The managers' machines are booted with systemd.
  box.write("run/systemd/system/.booted", "");
  return box.run({.args = {"-d", "/tmp/d.log"},
                  .before = c.daemon ? running(c.daemon) : "",
                  .writableEtc = true});
}

void expectManagerCase(const Sandbox& box, const RunResult& result, const ManagerCase& c,
                       const char* firstLine, const char* stepLine) {
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  // The manager writes the name server; the script's tools are never run.
  for (const char* stub : {"stub/pkill.args", "stub/ifconfig.args", "stub/route.args"})
    EXPECT_FALSE(box.exists(stub)) << stub;
  EXPECT_EQ(box.read("resolv.conf"), c.resolv ? c.resolv : c.held ? kHeldResolv : kHostResolv);
  for (const char* stub : kManagerStubs) {
    SCOPED_TRACE(stub);
    const auto call = std::find_if(c.calls.begin(), c.calls.end(),
                                   [stub](const auto& named) { return named.first == stub; });
    const std::string record = std::string("stub/") + stub + ".args";
    if (call == c.calls.end())
      EXPECT_FALSE(box.exists(record));
    else
      EXPECT_EQ(box.exists(record) ? box.read(record) : "(not called)", call->second);
  }
  for (const auto& [path, text] : c.after) {
    SCOPED_TRACE(path);
    if (text.empty())
      EXPECT_FALSE(box.exists("etc/" + path));
    else
      EXPECT_EQ(box.exists("etc/" + path) ? box.read("etc/" + path) : "(missing)", text);
  }
  if (!c.suffix) {
    EXPECT_TRUE(debugLinesFrom(box, firstLine).empty());
    EXPECT_EQ(result.out.find("eth0"), std::string::npos) << result.out;
    return;
  }
  const std::string line = std::string(c.finding) + c.suffix;
  EXPECT_NE(result.out.find(line + "\n"), std::string::npos) << result.out;
  const std::vector<std::string> log = debugLinesFrom(box, firstLine);
  ASSERT_GE(log.size(), 3U);
  EXPECT_EQ(log[1], std::string(stepLine) + line);
  if (c.failedStep) {
    EXPECT_EQ(log[2], c.failedStep);
    EXPECT_EQ(log[3].rfind("#buildCommand", 0), 0U) << log[3];
  } else {
    EXPECT_EQ(log[2].rfind("#buildCommand", 0), 0U) << log[2];
  }
  EXPECT_FALSE(box.lines("stub/squeezelite.args").empty());
}

const char kOwnersNetworkdFile[] = "[Match]\nName=eth0\n\n[Network]\nDHCP=yes\n";
const char kTonewellsNetworkdFile[] =
    "[Match]\nName=eth0\n\n[Network]\nGateway=192.168.1.1\nDNS=192.168.1.1\n\n[Address]\n"
    "Address=192.168.1.20/24\nBroadcast=192.168.1.255\n";
const char kOwnersDhcpcdConf[] = "hostname\nclientid\npersistent\nslaac private\n";
const char kTonewellsDhcpcdBlock[] =
    "# tonewell: static address of eth0\ninterface eth0\nstatic ip_address=192.168.1.20/24\n"
    "static routers=192.168.1.1\nstatic domain_name_servers=192.168.1.1\n# tonewell: end\n";
const char kOwnersInterfaces[] =
    "source /etc/network/interfaces.d/*\n\nauto lo\niface lo inet loopback\n\n"
    "allow-hotplug eth0\niface eth0 inet dhcp\n";
const char kTonewellsInterfaces[] =
    "source /etc/network/interfaces.d/*\n\nauto lo\niface lo inet loopback\n\n"
    "allow-hotplug eth0\niface eth0 inet static\n    address 192.168.1.20\n"
    "    netmask 255.255.255.0\n    broadcast 192.168.1.255\n    gateway 192.168.1.1\n"
    "    dns-nameservers 192.168.1.1\n";
const char kNmQuery[] =
    "-g connection.interface-name,connection.autoconnect-priority,ipv4.method,ipv4.addresses,"
    "ipv4.gateway,ipv4.dns,ipv4.ignore-auto-dns connection show tonewell-eth0\n";
const char kNmSettings[] =
    "connection.interface-name eth0 connection.autoconnect yes connection.autoconnect-priority "
    "100 ipv4.method manual ipv4.addresses 192.168.1.20/24 ipv4.gateway 192.168.1.1 ipv4.dns "
    "192.168.1.1 ipv4.ignore-auto-dns yes\n";
const char kNmHeldProfile[] = "eth0\n100\nmanual\n192.168.1.20/24\n192.168.1.1\n192.168.1.1\nyes\n";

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

// Where NetworkManager, systemd-networkd, dhcpcd or ifupdown with dhclient
// manages eth0, a static address goes to it in its own format: Tonewell's
// own profile, file, block or stanza, then the manager's command to apply
// it. What already says the same is left alone; the owner's files keep
// their text. The manager writes the name server, never the start.
TEST(NetworkManagerTest, AStaticAddressIsHandedToTheManagerInItsOwnFormat) {
  if (!sandboxCanWriteEtc())
    GTEST_SKIP() << "this bubblewrap lays no overlay over /etc";
  const std::string nm = std::string(kNmQuery);
  const ManagerCase cases[] = {
      {.name = "NetworkManager, no profile of Tonewell's yet",
       .daemon = "NetworkManager",
       .finding = "eth0 is managed by NetworkManager",
       .suffix = "; the static address was handed to it",
       .calls = {{"nmcli", nm + "connection add type ethernet con-name tonewell-eth0 " +
                               kNmSettings + "connection up tonewell-eth0\n"}}},
      {.name = "NetworkManager, Tonewell's profile with another address",
       .daemon = "NetworkManager",
       .finding = "eth0 is managed by NetworkManager",
       .stub = {{"nmcli.profile", "eth0\n100\nmanual\n10.0.0.5/8\n10.0.0.1\n10.0.0.1\nyes\n"}},
       .suffix = "; the static address was handed to it",
       .calls = {{"nmcli", nm + "connection modify tonewell-eth0 " + kNmSettings +
                               "connection up tonewell-eth0\n"}}},
      {.name = "NetworkManager, Tonewell's profile says the same",
       .daemon = "NetworkManager",
       .finding = "eth0 is managed by NetworkManager",
       .stub = {{"nmcli.profile", kNmHeldProfile}},
       .suffix = "; it already holds the static address",
       .calls = {{"nmcli", nm}},
       .held = true},
      {.name = "systemd-networkd",
       .daemon = "systemd-network",
       .finding = "eth0 is managed by systemd-networkd",
       .etc = {{"systemd/network/10-eth0.network", kOwnersNetworkdFile}},
       .suffix = "; the static address was handed to it",
       .calls = {{"networkctl", "reload\nreconfigure eth0\n"}},
       .after = {{"systemd/network/10-eth0.network", kOwnersNetworkdFile},
                 {"systemd/network/05-tonewell-eth0.network", kTonewellsNetworkdFile}}},
      {.name = "systemd-networkd, Tonewell's file says the same",
       .daemon = "systemd-network",
       .finding = "eth0 is managed by systemd-networkd",
       .etc = {{"systemd/network/10-eth0.network", kOwnersNetworkdFile},
               {"systemd/network/05-tonewell-eth0.network", kTonewellsNetworkdFile}},
       .suffix = "; it already holds the static address",
       .after = {{"systemd/network/05-tonewell-eth0.network", kTonewellsNetworkdFile}},
       .held = true},
      {.name = "dhcpcd",
       .daemon = "dhcpcd",
       .finding = "eth0 is managed by dhcpcd",
       .etc = {{"dhcpcd.conf", kOwnersDhcpcdConf}},
       .suffix = "; the static address was handed to it",
       .calls = {{"dhcpcd", "-n eth0\n"}},
       .after = {{"dhcpcd.conf", std::string(kOwnersDhcpcdConf) + kTonewellsDhcpcdBlock}}},
      {.name = "dhcpcd, an older block of Tonewell's",
       .daemon = "dhcpcd",
       .finding = "eth0 is managed by dhcpcd",
       .etc = {{"dhcpcd.conf", std::string(kOwnersDhcpcdConf) +
                                   "# tonewell: static address of eth0\ninterface eth0\n"
                                   "static ip_address=10.0.0.5/8\n# tonewell: end\n"}},
       .suffix = "; the static address was handed to it",
       .calls = {{"dhcpcd", "-n eth0\n"}},
       .after = {{"dhcpcd.conf", std::string(kOwnersDhcpcdConf) + kTonewellsDhcpcdBlock}}},
      {.name = "ifupdown with dhclient",
       .daemon = "dhclient",
       .finding = "eth0 is managed by ifupdown with dhclient",
       .etc = {{"network/interfaces", kOwnersInterfaces}},
       .suffix = "; the static address was handed to it",
       // The lease's address is flushed once the client is stopped.
       .calls = {{"ifdown", "eth0\n"}, {"ip", "-4 addr flush dev eth0\n"}, {"ifup", "eth0\n"}},
       .after = {{"network/interfaces", kTonewellsInterfaces},
                 {"network/interfaces.tonewell-orig", kOwnersInterfaces}},
       // ifupdown's static method writes no name server.
       .resolv = "nameserver 192.168.1.1\n"},
  };
  for (const ManagerCase& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    const RunResult result = runManagerCase(box, c, kStaticNetworkFile);
    expectManagerCase(box, result, c, kStaticIpStartLine, "#setStaticIP --> ");
    if (std::string(c.daemon) == "dhclient") {
      // Taken down by the owner's dhcp stanza, which stops the client; up by
      // the static one.
      EXPECT_EQ(box.read("stub/ifdown.saw"), kOwnersInterfaces);
      EXPECT_EQ(box.read("stub/ifup.saw"), kTonewellsInterfaces);
    }
  }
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

// A manager's step that fails leaves the static address not applied, says so
// on the console, names the step and what it printed in the debug log, runs
// no later step, and never writes the name server: the start goes on to the
// player.
TEST(NetworkManagerTest, AFailingStepIsNamedAndNothingAfterItRuns) {
  if (!sandboxCanWriteEtc())
    GTEST_SKIP() << "this bubblewrap lays no overlay over /etc";
  const std::string nm = std::string(kNmQuery);
  const char kNmRefused[] =
      "Error: Failed to add 'tonewell-eth0' connection: Insufficient privileges\n";
  const ManagerCase cases[] = {
      {.name = "NetworkManager refuses the profile",
       .daemon = "NetworkManager",
       .finding = "eth0 is managed by NetworkManager",
       .stub = {{"nmcli.fails", kNmRefused}},
       .suffix = "; the static address was not applied",
       .calls = {{"nmcli",
                  nm + "connection add type ethernet con-name tonewell-eth0 " + kNmSettings}},
       .failedStep = "#setStaticIP --> failed step: nmcli connection add type ethernet con-name "
                     "tonewell-eth0 connection.interface-name eth0 connection.autoconnect yes "
                     "connection.autoconnect-priority 100 ipv4.method manual ipv4.addresses "
                     "'192.168.1.20/24' ipv4.gateway '192.168.1.1' ipv4.dns '192.168.1.1' "
                     "ipv4.ignore-auto-dns yes: exit status 1; Error: Failed to add "
                     "'tonewell-eth0' connection: Insufficient privileges"},
      {.name = "networkd cannot be reached",
       .daemon = "systemd-network",
       .finding = "eth0 is managed by systemd-networkd",
       .etc = {{"systemd/network/10-eth0.network", kOwnersNetworkdFile}},
       .stub = {{"networkctl.fails", "Failed to reload network settings: Access denied\n"}},
       .suffix = "; the static address was not applied",
       .calls = {{"networkctl", "reload\n"}},
       .after = {{"systemd/network/10-eth0.network", kOwnersNetworkdFile}},
       .failedStep = "#setStaticIP --> failed step: networkctl reload: exit status 1; Failed to "
                     "reload network settings: Access denied"},
      {.name = "dhcpcd's daemon does not answer",
       .daemon = "dhcpcd",
       .finding = "eth0 is managed by dhcpcd",
       .etc = {{"dhcpcd.conf", kOwnersDhcpcdConf}},
       .stub = {{"dhcpcd.fails", "dhcpcd_readpid: No such file or directory\n"}},
       .suffix = "; the static address was not applied",
       .calls = {{"dhcpcd", "-n eth0\n"}},
       .failedStep = "#setStaticIP --> failed step: dhcpcd -n eth0: exit status 1; "
                     "dhcpcd_readpid: No such file or directory"},
      {.name = "ifup fails",
       .daemon = "dhclient",
       .finding = "eth0 is managed by ifupdown with dhclient",
       .etc = {{"network/interfaces", kOwnersInterfaces}},
       .stub = {{"ifup.fails", "RTNETLINK answers: File exists\n"}},
       .suffix = "; the static address was not applied",
       .calls = {{"ifdown", "eth0\n"}, {"ip", "-4 addr flush dev eth0\n"}, {"ifup", "eth0\n"}},
       .after = {{"network/interfaces.tonewell-orig", kOwnersInterfaces}},
       .failedStep = "#setStaticIP --> failed step: ifup eth0: exit status 1; RTNETLINK answers: "
                     "File exists"},
      {.name = "the lease's address cannot be flushed",
       .daemon = "dhclient",
       .finding = "eth0 is managed by ifupdown with dhclient",
       .etc = {{"network/interfaces", kOwnersInterfaces}},
       .stub = {{"ip.fails", "RTNETLINK answers: Operation not permitted\n"}},
       .suffix = "; the static address was not applied",
       .calls = {{"ifdown", "eth0\n"}, {"ip", "-4 addr flush dev eth0\n"}},
       .after = {{"network/interfaces", kOwnersInterfaces},
                 {"network/interfaces.tonewell-orig", kOwnersInterfaces}},
       .failedStep = "#setStaticIP --> failed step: ip -4 addr flush dev eth0: exit status 1; "
                     "RTNETLINK answers: Operation not permitted"},
      {.name = "the stanza is not in the interfaces file",
       .daemon = "dhclient",
       .finding = "eth0 is managed by ifupdown with dhclient",
       .etc = {{"network/interfaces", "source /etc/network/interfaces.d/*\n"},
               {"network/interfaces.d/eth0", "iface eth0 inet dhcp\n"}},
       .suffix = "; the static address was not applied",
       .after = {{"network/interfaces", "source /etc/network/interfaces.d/*\n"},
                 {"network/interfaces.tonewell-orig", ""}},
       .failedStep = "#setStaticIP --> failed step: edit /etc/network/interfaces: it holds no "
                     "\"iface eth0 inet dhcp\" stanza"},
  };
  for (const ManagerCase& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    const RunResult result = runManagerCase(box, c, kStaticNetworkFile);
    expectManagerCase(box, result, c, kStaticIpStartLine, "#setStaticIP --> ");
    // What the failing command printed reaches the console too.
    if (!c.stub.empty()) {
      EXPECT_NE(result.err.find(c.stub.front().second), std::string::npos) << result.err;
    }
  }
}

// A start with a DHCP address takes back what a static one left with the
// manager, and only that: Tonewell's own profile, file, block or stanza
// goes (the owner's interfaces file comes back whole) and the manager gives
// eth0 a lease again. With nothing of Tonewell's there it does nothing.
TEST(NetworkManagerTest, TheDhcpRoadTakesBackOnlyTonewellsOwn) {
  if (!sandboxCanWriteEtc())
    GTEST_SKIP() << "this bubblewrap lays no overlay over /etc";
  const std::string nm = std::string(kNmQuery);
  const char kGivenBack[] = "; Tonewell's static address was removed and eth0 given back to DHCP";
  const ManagerCase cases[] = {
      {.name = "NetworkManager with Tonewell's profile",
       .daemon = "NetworkManager",
       .finding = "eth0 is managed by NetworkManager",
       .stub = {{"nmcli.profile", kNmHeldProfile}},
       .suffix = kGivenBack,
       .calls = {{"nmcli", nm + "connection delete tonewell-eth0\n"
                                "connection add save no type ethernet con-name tonewell-eth0-dhcp "
                                "connection.interface-name eth0 connection.autoconnect yes "
                                "connection.autoconnect-priority -999 ipv4.method auto\n"}}},
      {.name = "NetworkManager without it", .daemon = "NetworkManager", .calls = {{"nmcli", nm}}},
      {.name = "NetworkManager refusing to delete it",
       .daemon = "NetworkManager",
       .finding = "eth0 is managed by NetworkManager",
       .stub = {{"nmcli.profile", kNmHeldProfile},
                {"nmcli.fails", "Error: Connection deletion failed: Insufficient privileges\n"}},
       .suffix = "; Tonewell's static address was not removed",
       .calls = {{"nmcli", nm + "connection delete tonewell-eth0\n"}},
       .failedStep = "#setDHCP --> failed step: nmcli connection delete tonewell-eth0: exit status "
                     "1; Error: Connection deletion failed: Insufficient privileges"},
      {.name = "systemd-networkd with Tonewell's file",
       .daemon = "systemd-network",
       .finding = "eth0 is managed by systemd-networkd",
       .etc = {{"systemd/network/10-eth0.network", kOwnersNetworkdFile},
               {"systemd/network/05-tonewell-eth0.network", kTonewellsNetworkdFile}},
       .suffix = kGivenBack,
       .calls = {{"networkctl", "reload\nreconfigure eth0\n"}},
       .after = {{"systemd/network/10-eth0.network", kOwnersNetworkdFile},
                 {"systemd/network/05-tonewell-eth0.network", ""}}},
      {.name = "systemd-networkd with Tonewell's file, its reload failing",
       .daemon = "systemd-network",
       .finding = "eth0 is managed by systemd-networkd",
       .etc = {{"systemd/network/10-eth0.network", kOwnersNetworkdFile},
               {"systemd/network/05-tonewell-eth0.network", kTonewellsNetworkdFile}},
       .stub = {{"networkctl.fails", "Failed to reload network settings: Access denied\n"}},
       .suffix = "; Tonewell's static address was removed, but eth0 was not given back to DHCP",
       .calls = {{"networkctl", "reload\n"}},
       .after = {{"systemd/network/05-tonewell-eth0.network", ""}},
       .failedStep = "#setDHCP --> failed step: networkctl reload: exit status 1; Failed to "
                     "reload network settings: Access denied"},
      {.name = "systemd-networkd without it",
       .daemon = "systemd-network",
       .etc = {{"systemd/network/10-eth0.network", kOwnersNetworkdFile}},
       .after = {{"systemd/network/10-eth0.network", kOwnersNetworkdFile}}},
      {.name = "dhcpcd with Tonewell's block",
       .daemon = "dhcpcd",
       .finding = "eth0 is managed by dhcpcd",
       .etc = {{"dhcpcd.conf", std::string(kOwnersDhcpcdConf) + kTonewellsDhcpcdBlock}},
       .suffix = kGivenBack,
       .calls = {{"dhcpcd", "-n eth0\n"}},
       .after = {{"dhcpcd.conf", kOwnersDhcpcdConf}}},
      {.name = "dhcpcd without it",
       .daemon = "dhcpcd",
       .etc = {{"dhcpcd.conf", kOwnersDhcpcdConf}},
       .after = {{"dhcpcd.conf", kOwnersDhcpcdConf}}},
      {.name = "ifupdown with Tonewell's stanza",
       .daemon = nullptr,
       .finding = "eth0 is managed by ifupdown",
       .etc = {{"network/interfaces", kTonewellsInterfaces},
               {"network/interfaces.tonewell-orig", kOwnersInterfaces}},
       .suffix = kGivenBack,
       // Its DHCP client runs in a service of its own, outside the unit.
       .calls = {{"ifdown", "eth0\n"},
                 {"systemd-run",
                  "--quiet --service-type=oneshot --property=RemainAfterExit=yes "
                  "--description=eth0 given back to DHCP ifup eth0\n"},
                 {"ifup", "eth0\n"}},
       .after = {{"network/interfaces", kOwnersInterfaces},
                 {"network/interfaces.tonewell-orig", ""}}},
      {.name = "ifupdown with the owner's stanza",
       .daemon = "dhclient",
       .etc = {{"network/interfaces", kOwnersInterfaces}},
       .after = {{"network/interfaces", kOwnersInterfaces}}},
  };
  for (const ManagerCase& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    const RunResult result = runManagerCase(box, c, "IP=DHCP\n");
    expectManagerCase(box, result, c, "###setDHCP start", "#setDHCP --> ");
    if (c.calls.size() == 3) {
      // Taken down by Tonewell's stanza, up by the owner's again.
      EXPECT_EQ(box.read("stub/ifdown.saw"), kTonewellsInterfaces);
      EXPECT_EQ(box.read("stub/ifup.saw"), kOwnersInterfaces);
    }
  }
}

// Back on DHCP with ifupdown, the name server the static stanza's start
// wrote is taken out of resolv.conf, where a lease without one would leave
// it for ever; any other text there is the owner's or the client's.
TEST(NetworkManagerTest, IfupdownsDhcpRoadTakesBackOnlyItsOwnNameServer) {
  const struct {
    const char* name;
    const char* before;
    const char* after;
  } cases[] = {
      {"the static stanza's line", "nameserver 192.168.1.1\n", ""},
      {"another text", "nameserver 192.168.1.1\nsearch home\n",
       "nameserver 192.168.1.1\nsearch home\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    box.write("resolv.conf", c.before);
    const ManagerCase road = {.name = c.name,
                              .daemon = nullptr,
                              .etc = {{"network/interfaces", kTonewellsInterfaces},
                                      {"network/interfaces.tonewell-orig", kOwnersInterfaces}}};
    const RunResult result = runManagerCase(box, road, "IP=DHCP\n");
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("eth0 is managed by ifupdown; Tonewell's static address was removed"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(box.read("resolv.conf"), c.after);
    EXPECT_EQ(box.read("stub/ifup.args"), "eth0\n");
  }
}

// Any account can run a program under a manager's name: its own copy, or a
// link to another program. The player's account or any other that did so
// would otherwise turn a static address away from the script to a manager
// that is not there. Only a process of root's (or of the manager's own
// account) names the manager.
TEST(NetworkManagerTest, AnotherAccountsProcessNamedAsAManagerIsNoManager) {
  Sandbox box;
  box.write("config/network.conf", kStaticNetworkFile);
  box.write("config/tone.conf", kDefaultPlayerFile);
  const std::string before =
      "setpriv --reuid=65534 --regid=65534 --clear-groups sh -c '"
      "cp /bin/sleep /tmp/NetworkManager; ln -s /usr/bin/sleep /tmp/dhcpcd; "
      "/tmp/NetworkManager 60 >/dev/null 2>&1 & /tmp/dhcpcd 60 >/dev/null 2>&1 &'\n"
      "until grep -qx NetworkManager /proc/[0-9]*/comm && grep -qx dhcpcd /proc/[0-9]*/comm; do "
      "sleep 0.05; done\n";
  const RunResult result = box.run({.args = {"-d", "/tmp/d.log"}, .before = before});
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(box.read("stub/pkill.args"), "udhcpc\n");
  EXPECT_EQ(box.read("resolv.conf"), "nameserver 192.168.1.1\n");
  for (const char* stub : kManagerStubs)
    EXPECT_FALSE(box.exists(std::string("stub/") + stub + ".args")) << stub;
  EXPECT_EQ(result.out.find("managed by"), std::string::npos) << result.out;
}

// A manager command that never returns is ended at its limit, with all it
// started, and its step fails as a failed step does: the start goes on to
// the player. A command that leaves a process holding its output open is
// done once it has ended itself.
TEST(NetworkManagerTest, AManagerCommandIsBoundedInTime) {
  if (!sandboxCanWriteEtc())
    GTEST_SKIP() << "this bubblewrap lays no overlay over /etc";
  const struct {
    const char* name;
    ManagerCase road;
    double most;  // seconds the start may take at most, a loaded machine's included
  } cases[] = {
      {"nmcli never returns",
       {.name = "nmcli",
        .daemon = "NetworkManager",
        .stub = {{"nmcli.hangs", ""}},
        .suffix = "; the static address was not applied"},
       kManagerCommandSeconds + 30.0},
      {"ifup leaves a process holding its output",
       {.name = "ifup",
        .daemon = "dhclient",
        .etc = {{"network/interfaces", kOwnersInterfaces}},
        .stub = {{"ifup.leaves", ""}},
        .suffix = "; the static address was handed to it"},
       30.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    for (const auto& [path, text] : c.road.etc)
      box.write("etc/" + path, text);
    for (const auto& [path, text] : c.road.stub)
      box.write("stub/" + path, text);
    box.write("config/network.conf", kStaticNetworkFile);
    box.write("config/tone.conf", kDefaultPlayerFile);
    box.write("run/systemd/system/.booted", "");
    const RunResult result = box.run({.args = {"-d", "/tmp/d.log"},
                                      .before = running(c.road.daemon),
                                      .after = "pgrep -f '^sleep 600' > /stub/sleeping; true\n",
                                      .writableEtc = true,
                                      .timeoutSeconds = 90});
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_LT(result.seconds, c.most);
    EXPECT_NE(result.out.find(c.road.suffix), std::string::npos) << result.out;
    EXPECT_FALSE(box.lines("stub/squeezelite.args").empty());
    if (std::string(c.road.suffix).find("not applied") != std::string::npos) {
      const std::vector<std::string> log = debugLinesFrom(box, kStaticIpStartLine);
      ASSERT_GE(log.size(), 3U);
      EXPECT_NE(log[2].find(": no end after 30 s, ended"), std::string::npos) << log[2];
      // The console names the command ended at its limit, as the log does.
      EXPECT_NE(result.out.find(": no end after 30 s, ended"), std::string::npos) << result.out;
      // Nothing it started is left running.
      EXPECT_EQ(box.read("stub/sleeping"), "");
    }
  }
}

// The owner's interfaces file keeps what is the owner's through a static
// start and the DHCP start after it: its mode (a passphrase in a 0600 file
// stays unreadable to every other account, in the copy too), the owner's
// edits made in between, and a link stays a link to the owner's file.
TEST(NetworkManagerTest, TheOwnersInterfacesFileKeepsWhatIsTheirs) {
  if (!sandboxCanWriteEtc())
    GTEST_SKIP() << "this bubblewrap lays no overlay over /etc";
  const std::string wifi = "\nauto wlan0\niface wlan0 inet dhcp\n    wpa-psk s3cret-passphrase\n";
  const std::string owners = kOwnersInterfaces + wifi;
  const std::string tonewells = kTonewellsInterfaces + wifi;
  const std::string edit = "\n# the owner's later line\n";
  const char* const readByNobody =
      "setpriv --reuid=65534 --regid=65534 --clear-groups cat /etc/network/interfaces "
      "/etc/network/interfaces.tonewell-orig /etc/network/interfaces.real > /stub/nobody 2>&1; "
      "true\n";
  const struct {
    const char* name;
    bool link;       // interfaces is a link to interfaces.real
    bool laterEdit;  // the owner edits the file between the two starts
  } cases[] = {
      {"a 0600 file", false, false},
      {"the owner's edits after the static start", false, true},
      {"a link to the owner's file", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    const std::string file = c.link ? "etc/network/interfaces.real" : "etc/network/interfaces";
    box.write(file, owners);
    std::filesystem::permissions(box.dir() / file, std::filesystem::perms(0600));
    if (c.link)
      std::filesystem::create_symlink("interfaces.real", box.dir() / "etc/network/interfaces");
    box.write("config/tone.conf", kDefaultPlayerFile);
    box.write("run/systemd/system/.booted", "");
    const auto start = [&box, readByNobody](const char* networkFile) {
      box.write("config/network.conf", networkFile);
      return box.run({.args = {"-d", "/tmp/d.log"},
                      .before = running("dhclient"),
                      .after = readByNobody,
                      .writableEtc = true});
    };
    const auto mode = [&box](const std::string& path) {
      return static_cast<unsigned>(std::filesystem::status(box.dir() / path).permissions());
    };
    RunResult result = start(kStaticNetworkFile);
    ASSERT_FALSE(result.timedOut);
    EXPECT_NE(result.out.find("the static address was handed to it"), std::string::npos)
        << result.out;
    EXPECT_EQ(box.read(file), tonewells);
    EXPECT_EQ(box.read("etc/network/interfaces.tonewell-orig"), owners);
    EXPECT_EQ(mode(file), 0600U);
    EXPECT_EQ(mode("etc/network/interfaces.tonewell-orig"), 0600U);
    EXPECT_EQ(box.read("stub/nobody").find("s3cret"), std::string::npos) << box.read("stub/nobody");
    EXPECT_EQ(std::filesystem::is_symlink(box.dir() / "etc/network/interfaces"), c.link);
    if (c.laterEdit)
      box.write(file, tonewells + edit);
    std::filesystem::permissions(box.dir() / file, std::filesystem::perms(0600));
    std::filesystem::remove(box.dir() / "stub/nobody");
    result = start("IP=DHCP\n");
    ASSERT_FALSE(result.timedOut);
    EXPECT_NE(result.out.find("Tonewell's static address was removed"), std::string::npos)
        << result.out;
    EXPECT_EQ(box.read(file), c.laterEdit ? owners + edit : owners);
    EXPECT_FALSE(box.exists("etc/network/interfaces.tonewell-orig"));
    EXPECT_EQ(mode(file), 0600U);
    EXPECT_EQ(box.read("stub/nobody").find("s3cret"), std::string::npos) << box.read("stub/nobody");
    EXPECT_EQ(std::filesystem::is_symlink(box.dir() / "etc/network/interfaces"), c.link);
  }
}

// What an interrupted write or an owner's Windows editor left of Tonewell's
// dhcpcd block is Tonewell's still: the DHCP road takes it out, and a static
// start finds its block in a file saved with Windows line ends.
TEST(NetworkManagerTest, WhatIsLeftOfTheDhcpcdBlockIsRecognised) {
  if (!sandboxCanWriteEtc())
    GTEST_SKIP() << "this bubblewrap lays no overlay over /etc";
  const std::string block = kTonewellsDhcpcdBlock;
  const std::string crlf =
      "hostname\r\n# tonewell: static address of eth0\r\ninterface eth0\r\n"
      "static ip_address=192.168.1.20/24\r\nstatic routers=192.168.1.1\r\n"
      "static domain_name_servers=192.168.1.1\r\n# tonewell: end\r\n";
  const char kGivenBack[] = "; Tonewell's static address was removed and eth0 given back to DHCP";
  const struct {
    ManagerCase road;
    const char* networkFile;
  } cases[] = {
      {{.name = "cut after its first lines",
        .daemon = "dhcpcd",
        .finding = "eth0 is managed by dhcpcd",
        .etc = {{"dhcpcd.conf", kOwnersDhcpcdConf + block.substr(0, 70)}},
        .suffix = kGivenBack,
        .calls = {{"dhcpcd", "-n eth0\n"}},
        .after = {{"dhcpcd.conf", kOwnersDhcpcdConf}}},
       "IP=DHCP\n"},
      {{.name = "its begin line lost, the owner's line after it",
        .daemon = "dhcpcd",
        .finding = "eth0 is managed by dhcpcd",
        .etc = {{"dhcpcd.conf",
                 kOwnersDhcpcdConf + block.substr(block.find("interface")) + "noipv6\n"}},
        .suffix = kGivenBack,
        .calls = {{"dhcpcd", "-n eth0\n"}},
        .after = {{"dhcpcd.conf", std::string(kOwnersDhcpcdConf) + "noipv6\n"}}},
       "IP=DHCP\n"},
      {{.name = "saved with Windows line ends",
        .daemon = "dhcpcd",
        .finding = "eth0 is managed by dhcpcd",
        .etc = {{"dhcpcd.conf", crlf}},
        .suffix = "; the static address was handed to it",
        .calls = {{"dhcpcd", "-n eth0\n"}},
        .after = {{"dhcpcd.conf", "hostname\r\n" + block}}},
       kStaticNetworkFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.road.name);
    Sandbox box;
    const RunResult result = runManagerCase(box, c.road, c.networkFile);
    const bool dhcp = std::string(c.networkFile) == "IP=DHCP\n";
    expectManagerCase(box, result, c.road, dhcp ? "###setDHCP start" : kStaticIpStartLine,
                      dhcp ? "#setDHCP --> " : "#setStaticIP --> ");
  }
}

// A later start judges by what eth0 holds, not by what was written: where
// Tonewell's profile, file, block or stanza is in place but eth0 lacks the
// address, the route or the name server (a step failed last time, the
// manager lost it) and does not come to hold them while the manager is given
// time, the manager is told to apply it again.
TEST(NetworkManagerTest, WhatEth0LacksIsAppliedAgain) {
  if (!sandboxCanWriteEtc())
    GTEST_SKIP() << "this bubblewrap lays no overlay over /etc";
  const char kHanded[] = "; the static address was handed to it";
  const ManagerCase cases[] = {
      {.name = "NetworkManager",
       .daemon = "NetworkManager",
       .finding = "eth0 is managed by NetworkManager",
       .stub = {{"nmcli.profile", kNmHeldProfile}},
       .suffix = kHanded,
       .calls = {{"nmcli", std::string(kNmQuery) + "connection up tonewell-eth0\n"}}},
      {.name = "systemd-networkd",
       .daemon = "systemd-network",
       .finding = "eth0 is managed by systemd-networkd",
       .etc = {{"systemd/network/05-tonewell-eth0.network", kTonewellsNetworkdFile}},
       .suffix = kHanded,
       .calls = {{"networkctl", "reload\nreconfigure eth0\n"}},
       .after = {{"systemd/network/05-tonewell-eth0.network", kTonewellsNetworkdFile}}},
      {.name = "dhcpcd",
       .daemon = "dhcpcd",
       .finding = "eth0 is managed by dhcpcd",
       .etc = {{"dhcpcd.conf", std::string(kOwnersDhcpcdConf) + kTonewellsDhcpcdBlock}},
       .suffix = kHanded,
       .calls = {{"dhcpcd", "-n eth0\n"}},
       .after = {{"dhcpcd.conf", std::string(kOwnersDhcpcdConf) + kTonewellsDhcpcdBlock}}},
      {.name = "ifupdown",
       .daemon = nullptr,
       .finding = "eth0 is managed by ifupdown",
       .etc = {{"network/interfaces", kTonewellsInterfaces},
               {"network/interfaces.tonewell-orig", kOwnersInterfaces}},
       .suffix = kHanded,
       .calls = {{"ifdown", "eth0\n"}, {"ifup", "eth0\n"}},
       .after = {{"network/interfaces", kTonewellsInterfaces}},
       .resolv = "nameserver 192.168.1.1\n"},
  };
  // Each start waits for eth0 to settle: the cases run side by side.
  std::vector<std::unique_ptr<Sandbox>> boxes;
  std::vector<std::future<RunResult>> runs;
  for (const ManagerCase& c : cases) {
    boxes.push_back(std::make_unique<Sandbox>());
    runs.push_back(std::async(std::launch::async, [&box = *boxes.back(), &c] {
      return runManagerCase(box, c, kStaticNetworkFile);
    }));
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    const ManagerCase& c = cases[i];
    SCOPED_TRACE(c.name);
    const Sandbox& box = *boxes[i];
    const RunResult result = runs[i].get();
    expectManagerCase(box, result, c, kStaticIpStartLine, "#setStaticIP --> ");
    // Asked again and again while the manager is given time to apply it.
    EXPECT_EQ(
        box.read("stub/ip.shows").rfind("-4 -o addr show dev eth0\n-4 route show default\n", 0),
        0U);
    EXPECT_GE(result.seconds, kSettleSeconds);
  }
}

// ifup failed at one start: eth0 was left down. The next start brings it up
// with the static stanza.
TEST(NetworkManagerTest, AFailedIfupIsTriedAgainAtTheNextStart) {
  if (!sandboxCanWriteEtc())
    GTEST_SKIP() << "this bubblewrap lays no overlay over /etc";
  Sandbox box;
  ManagerCase first = {.name = "ifup fails",
                       .daemon = "dhclient",
                       .etc = {{"network/interfaces", kOwnersInterfaces}},
                       .stub = {{"ifup.fails", "RTNETLINK answers: File exists\n"}}};
  RunResult result = runManagerCase(box, first, kStaticNetworkFile);
  ASSERT_FALSE(result.timedOut);
  EXPECT_NE(result.out.find("; the static address was not applied"), std::string::npos)
      << result.out;
  std::filesystem::remove(box.dir() / "stub/ifup.fails");
  std::filesystem::remove(box.dir() / "stub/ifup.args");
  std::filesystem::remove(box.dir() / "stub/ifdown.args");
  result = runManagerCase(box, {.name = "again", .daemon = nullptr}, kStaticNetworkFile);
  ASSERT_FALSE(result.timedOut);
  EXPECT_NE(result.out.find("eth0 is managed by ifupdown; the static address was handed to it"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(box.read("stub/ifdown.args"), "eth0\n");
  EXPECT_EQ(box.read("stub/ifup.args"), "eth0\n");
  EXPECT_EQ(box.read("etc/network/interfaces"), kTonewellsInterfaces);
  EXPECT_EQ(box.read("resolv.conf"), "nameserver 192.168.1.1\n");
}

// systemd-networkd applies the first file in name order that matches eth0:
// an owner's file before Tonewell's is named, and the address not reported
// as handed over; Tonewell's name masked by the owner with a link to
// /dev/null is left so, and said. The DHCP road leaves the mask alone.
TEST(NetworkManagerTest, TheOwnersNetworkdFilesComeFirst) {
  if (!sandboxCanWriteEtc())
    GTEST_SKIP() << "this bubblewrap lays no overlay over /etc";
  const struct {
    const char* name;
    bool masked;
    const char* network;
    const char* said;  // the console's second line; nullptr: none
  } cases[] = {
      {"an owner's 00-eth0.network", false, kStaticNetworkFile,
       "write /etc/systemd/network/05-tonewell-eth0.network: /etc/systemd/network/00-eth0.network "
       "matches eth0 and comes before it: systemd-networkd applies that file, not Tonewell's"},
      {"Tonewell's name masked", true, kStaticNetworkFile,
       "write /etc/systemd/network/05-tonewell-eth0.network: the owner masked it with a link to "
       "/dev/null; it is left so"},
      {"Tonewell's name masked, back on DHCP", true, "IP=DHCP\n", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    const std::string file = c.masked ? "10-eth0.network" : "00-eth0.network";
    box.write("etc/systemd/network/" + file, kOwnersNetworkdFile);
    if (c.masked)
      std::filesystem::create_symlink("/dev/null",
                                      box.dir() / "etc/systemd/network/05-tonewell-eth0.network");
    const RunResult result =
        runManagerCase(box, {.name = c.name, .daemon = "systemd-network"}, c.network);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 0);
    EXPECT_FALSE(box.exists("stub/networkctl.args"));
    EXPECT_EQ(std::filesystem::is_symlink(box.dir() /
                                          "etc/systemd/network/05-tonewell-eth0.network"),
              c.masked);
    EXPECT_EQ(box.read("etc/systemd/network/" + file), kOwnersNetworkdFile);
    if (c.said) {
      EXPECT_NE(result.out.find("eth0 is managed by systemd-networkd; the static address was not "
                                "applied\n" +
                                std::string(c.said) + "\n"),
                std::string::npos)
          << result.out;
      EXPECT_EQ(debugLinesFrom(box, kStaticIpStartLine).at(2),
                std::string("#setStaticIP --> failed step: ") + c.said);
    } else {
      EXPECT_EQ(result.out.find("eth0"), std::string::npos) << result.out;
    }
  }
}

// The owner switched managers between starts: what Tonewell left with the
// one that no longer manages eth0 is named by a static start, which hands
// the address to the new one, and taken back from its file by a DHCP start,
// without a command for the manager that is gone.
TEST(NetworkManagerTest, ASwitchedManagersLeftoversAreNamedThenTakenBack) {
  if (!sandboxCanWriteEtc())
    GTEST_SKIP() << "this bubblewrap lays no overlay over /etc";
  const struct {
    const char* name;
    const char* daemon;  // the manager now
    std::vector<std::pair<std::string, std::string>> etc;
    const char* leftover;                                    // "Tonewell's static address for ..."
    std::vector<std::pair<std::string, std::string>> after;  // once back on DHCP
  } cases[] = {
      {"ifupdown, then systemd-networkd",
       "systemd-network",
       {{"network/interfaces", kTonewellsInterfaces},
        {"network/interfaces.tonewell-orig", kOwnersInterfaces},
        {"systemd/network/10-eth0.network", kOwnersNetworkdFile}},
       "ifupdown in /etc/network/interfaces",
       {{"network/interfaces", kOwnersInterfaces}, {"network/interfaces.tonewell-orig", ""}}},
      {"NetworkManager, then systemd-networkd",
       "systemd-network",
       {{"NetworkManager/system-connections/tonewell-eth0.nmconnection", "[connection]\n"},
        {"systemd/network/10-eth0.network", kOwnersNetworkdFile}},
       "NetworkManager in /etc/NetworkManager/system-connections/tonewell-eth0.nmconnection",
       {{"NetworkManager/system-connections/tonewell-eth0.nmconnection", ""}}},
      {"dhcpcd, then NetworkManager",
       "NetworkManager",
       {{"dhcpcd.conf", std::string(kOwnersDhcpcdConf) + kTonewellsDhcpcdBlock}},
       "dhcpcd in /etc/dhcpcd.conf",
       {{"dhcpcd.conf", kOwnersDhcpcdConf}}},
      {"systemd-networkd, then NetworkManager",
       "NetworkManager",
       {{"systemd/network/05-tonewell-eth0.network", kTonewellsNetworkdFile}},
       "systemd-networkd in /etc/systemd/network/05-tonewell-eth0.network",
       {{"systemd/network/05-tonewell-eth0.network", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    const std::string named = std::string("Tonewell's static address for ") + c.leftover;
    RunResult result =
        runManagerCase(box, {.name = c.name, .daemon = c.daemon, .etc = c.etc}, kStaticNetworkFile);
    ASSERT_FALSE(result.timedOut);
    EXPECT_NE(result.out.find(named +
                              " is left, and eth0 is not managed by it now; a start with DHCP "
                              "removes it\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("; the static address was handed to it\n"), std::string::npos)
        << result.out;
    for (const auto& [path, text] : c.etc) {
      if (path.find("tonewell") != std::string::npos || path == "dhcpcd.conf") {
        EXPECT_TRUE(box.exists("etc/" + path)) << path;
      }
    }
    for (const char* stub : {"ifdown", "ifup", "dhcpcd"})
      std::filesystem::remove(box.dir() / "stub" / (std::string(stub) + ".args"));
    result = runManagerCase(box, {.name = c.name, .daemon = c.daemon}, "IP=DHCP\n");
    ASSERT_FALSE(result.timedOut);
    EXPECT_NE(result.out.find(named + " was removed: eth0 is not managed by it now\n"),
              std::string::npos)
        << result.out;
    for (const auto& [path, text] : c.after) {
      SCOPED_TRACE(path);
      if (text.empty())
        EXPECT_FALSE(box.exists("etc/" + path));
      else
        EXPECT_EQ(box.read("etc/" + path), text);
    }
    // The manager that is gone is asked nothing.
    for (const char* stub : {"ifdown", "ifup", "dhcpcd"})
      EXPECT_FALSE(box.exists(std::string("stub/") + stub + ".args")) << stub;
  }
}

// An interfaces file that is a link into a folder other accounts may write
// is refused, and the reason said: nothing is written through it.
TEST(NetworkManagerTest, ALinkIntoAnotherAccountsFolderIsRefused) {
  if (!sandboxCanWriteEtc())
    GTEST_SKIP() << "this bubblewrap lays no overlay over /etc";
  Sandbox box;
  box.write("stub/interfaces", kOwnersInterfaces);
  std::filesystem::create_directories(box.dir() / "etc/network");
  std::filesystem::create_symlink("/stub/interfaces", box.dir() / "etc/network/interfaces");
  const RunResult result =
      runManagerCase(box, {.name = "link", .daemon = "dhclient"}, kStaticNetworkFile);
  ASSERT_FALSE(result.timedOut);
  EXPECT_NE(result.out.find("eth0 is managed by ifupdown with dhclient; the static address was "
                            "not applied\nedit /etc/network/interfaces (/stub/interfaces): the "
                            "folder is not root's alone\n"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(box.read("stub/interfaces"), kOwnersInterfaces);
  EXPECT_FALSE(box.exists("etc/network/interfaces.tonewell-orig"));
  EXPECT_FALSE(box.exists("stub/ifdown.args"));
}
