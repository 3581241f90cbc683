// SPDX-License-Identifier: MIT
// ifupdown where the owner's interfaces file reads interfaces.d: the start's
// static stanza in a file of Tonewell's own there, the owner's dhcp stanza
// set aside, and everything as it was after a start with DHCP.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sandbox.h"

namespace {

const char kOwners[] =
    "source /etc/network/interfaces.d/*\n\nauto lo\niface lo inet loopback\n\n"
    "allow-hotplug eth0\niface eth0 inet dhcp\n";
const char kSetAside[] =
    "source /etc/network/interfaces.d/*\n\nauto lo\niface lo inet loopback\n\n"
    "allow-hotplug eth0\n# tonewell: eth0's dhcp stanza is set aside while "
    "interfaces.d/tonewell-eth0 gives eth0 its static address\n";
const char kTonewells[] =
    "# Written by Tonewell: eth0's static address. A start with IP=DHCP removes this file\n"
    "# and puts the dhcp stanza of /etc/network/interfaces back.\n"
    "iface eth0 inet static\n    address 192.168.1.20\n    netmask 255.255.255.0\n"
    "    broadcast 192.168.1.255\n    gateway 192.168.1.1\n    dns-nameservers 192.168.1.1\n";
// Another file of the owner's there, left alone.
const char kOwnersWlan[] = "iface wlan0 inet dhcp\n";
const char kSaid[] =
    "eth0's static stanza is in /etc/network/interfaces.d/tonewell-eth0; the dhcp stanza in "
    "/etc/network/interfaces is set aside until a start with DHCP";

RunResult start(Sandbox& box, const std::string& networkFile, const char* daemon) {
  box.write("config/network.conf", networkFile);
  box.write("config/tone.conf", kDefaultPlayerFile);
  box.write("run/systemd/system/.booted", "");
  const std::string before = daemon ? "cp /bin/sleep /stub/" + std::string(daemon) + "\n/stub/" +
                                          daemon + " 60 >/dev/null 2>&1 &\nuntil grep -qx " +
                                          daemon + " /proc/[0-9]*/comm; do sleep 0.05; done\n"
                                    : "";
  return box.run({.args = {"-d", "/tmp/d.log"}, .before = before, .writableEtc = true});
}

}  // namespace

TEST(IfupdownInterfacesDTest, TheStaticStanzaGoesIntoAFileOfTonewellsOwn) {
  if (!sandboxCanWriteEtc())
    GTEST_SKIP() << "this bubblewrap lays no overlay over /etc";
  Sandbox box;
  box.write("etc/network/interfaces", kOwners);
  box.write("etc/network/interfaces.d/wlan0", kOwnersWlan);
  const RunResult result = start(box, kStaticNetworkFile, "dhclient");
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  const std::string found =
      "eth0 is managed by ifupdown with dhclient; the static address was handed to it";
  EXPECT_NE(result.out.find(found + "\n" + kSaid + "\n"), std::string::npos) << result.out;
  const std::vector<std::string> log = debugLinesFrom(box, "###setStaticIP start");
  ASSERT_GE(log.size(), 4U);
  EXPECT_EQ(log[1], "#setStaticIP --> " + found);
  EXPECT_EQ(log[2], std::string("#setStaticIP --> ") + kSaid);
  EXPECT_EQ(log[3].rfind("#buildCommand", 0), 0U) << log[3];

  EXPECT_EQ(box.read("etc/network/interfaces.d/tonewell-eth0"), kTonewells);
  EXPECT_EQ(box.read("etc/network/interfaces"), kSetAside);
  EXPECT_EQ(box.read("etc/network/interfaces.tonewell-orig"), kOwners);
  EXPECT_EQ(box.read("etc/network/interfaces.d/wlan0"), kOwnersWlan);
  // Taken down while the owner's stanza still says how, up with Tonewell's.
  EXPECT_EQ(box.read("stub/ifdown.args"), "eth0\n");
  EXPECT_EQ(box.read("stub/ifdown.saw"), kOwners);
  EXPECT_EQ(box.read("stub/ip.args"), "-4 addr flush dev eth0\n");
  EXPECT_EQ(box.read("stub/ifup.args"), "eth0\n");
  EXPECT_EQ(box.read("stub/ifup.saw"), kSetAside);
  EXPECT_EQ(box.read("resolv.conf"), "nameserver 192.168.1.1\n");
}

TEST(IfupdownInterfacesDTest, ADhcpStartLeavesTheOwnersFilesAsTheyWere) {
  if (!sandboxCanWriteEtc())
    GTEST_SKIP() << "this bubblewrap lays no overlay over /etc";
  Sandbox box;
  box.write("etc/network/interfaces", kSetAside);
  box.write("etc/network/interfaces.tonewell-orig", kOwners);
  box.write("etc/network/interfaces.d/tonewell-eth0", kTonewells);
  box.write("etc/network/interfaces.d/wlan0", kOwnersWlan);
  box.write("resolv.conf", "nameserver 192.168.1.1\n");
  const RunResult result = start(box, "IP=DHCP\n", nullptr);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  const std::string found =
      "eth0 is managed by ifupdown; Tonewell's static address was removed and eth0 given back "
      "to DHCP";
  EXPECT_NE(result.out.find(found + "\n"), std::string::npos) << result.out;
  const std::vector<std::string> log = debugLinesFrom(box, "###setDHCP start");
  ASSERT_GE(log.size(), 2U);
  EXPECT_EQ(log[1], "#setDHCP --> " + found);

  EXPECT_EQ(box.read("etc/network/interfaces"), kOwners);
  EXPECT_FALSE(box.exists("etc/network/interfaces.d/tonewell-eth0"));
  EXPECT_FALSE(box.exists("etc/network/interfaces.tonewell-orig"));
  EXPECT_EQ(box.read("etc/network/interfaces.d/wlan0"), kOwnersWlan);
  EXPECT_EQ(box.read("stub/ifdown.saw"), kSetAside);
  EXPECT_EQ(box.read("stub/ifup.saw"), kOwners);
  EXPECT_EQ(box.read("resolv.conf"), "");
}
