// SPDX-License-Identifier: MIT
// ifupdown where the owner's interfaces file reads interfaces.d: the start's
// static stanza in a file of Tonewell's own there, the owner's dhcp stanza
// set aside, and everything as it was after a start with DHCP.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sandbox.h"

namespace {

// Runs the program in a sandbox whose interfaces file sources interfaces.d, then compares the
// files it leaves, byte for byte, with the texts held here. The two cases mirror each other: a
// static start begins at kOwners and must end at kSetAside plus kTonewells, and a DHCP start
// begins at those two and must end at kOwners. Both go through start(), which writes the
// configuration and runs the box, and both finish in expectDebianIfup(), which reads what start()
// had Debian's ifup print and checks nothing when no such ifup is given.
const char kOwners[] =
    "source /etc/network/interfaces.d/*\n\nauto lo\niface lo inet loopback\n\n"
    "allow-hotplug eth0\niface eth0 inet dhcp\n";
// Same as kOwners but for the last line: the iface line gives way to a remark, while allow-hotplug
// stays, since the stanza in kTonewells carries no allow-hotplug or auto line itself.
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

// Debian's own ifup (scripts/test fetches it): with it, a start is followed
// by its --no-act on the files the start left, in /stub/debian-ifup.out.
const char* debianIfup() {
  const char* path = std::getenv("TONEWELL_DEBIAN_IFUPDOWN");
  // A variable set to the empty string counts as unset, so no empty path is ever bound into the
  // box.
  return path && *path ? path : nullptr;
}

// How many times Debian's ifup would configure eth0, and whether with the
// static address, as its --no-act printed it.
void expectDebianIfup(const Sandbox& box, bool staticAddress) {
  if (!debianIfup())
    return;
  const std::string out = box.read("stub/debian-ifup.out");
  size_t stanzas = 0;
  // The search resumes one character past the last hit; from the hit itself it would find the same
  // text for ever.
  for (size_t at = out.find("configuring interface eth0=eth0 (inet)"); at != std::string::npos;
       at = out.find("configuring interface eth0=eth0 (inet)", at + 1))
    ++stanzas;
  // Two would mean that the dhcp stanza and the sourced static one both apply to eth0, none that
  // eth0 is left without a stanza.
  EXPECT_EQ(stanzas, 1u) << out;
  EXPECT_EQ(out.find("ip addr add 192.168.1.20/255.255.255.0 broadcast 192.168.1.255") !=
                std::string::npos,
            staticAddress)
      << out;
}

RunResult start(Sandbox& box, const std::string& networkFile, const char* daemon) {
  box.write("config/network.conf", networkFile);
  box.write("config/tone.conf", kDefaultPlayerFile);
  // The file is empty: what matters is its folder, as /run/systemd/system existing is the usual
  // sign of a running systemd.
  box.write("run/systemd/system/.booted", "");
  // The daemon is a copy of sleep under the wanted name, so /proc shows that name in comm. The
  // loop waits for it because the background job bears the shell's name until its exec, and the
  // program could otherwise start too early to see it.
  const std::string before = daemon ? "cp /bin/sleep /stub/" + std::string(daemon) + "\n/stub/" +
                                          daemon + " 60 >/dev/null 2>&1 &\nuntil grep -qx " +
                                          daemon + " /proc/[0-9]*/comm; do sleep 0.05; done\n"
                                    : "";
  RunOptions options{.args = {"-d", "/tmp/d.log"}, .before = before, .writableEtc = true};
  if (debianIfup()) {
    options.binds = {{debianIfup(), "/opt/debian-ifupdown/ifup"}};
    // Runs in the same box once the program is done. The fresh state folder keeps ifup from taking
    // eth0 for already configured, and its errors go to the same file so that a failed check
    // prints them.
    options.after =
        "mkdir -p /tmp/ifstate && /opt/debian-ifupdown/ifup --no-act -v -i "
        "/etc/network/interfaces --state-dir /tmp/ifstate eth0 > /stub/debian-ifup.out 2>&1\n";
  }
  return box.run(options);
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
  // Fatal, because the lines below index up to log[3].
  ASSERT_GE(log.size(), 4U);
  EXPECT_EQ(log[1], "#setStaticIP --> " + found);
  EXPECT_EQ(log[2], std::string("#setStaticIP --> ") + kSaid);
  EXPECT_EQ(log[3].rfind("#buildCommand", 0), 0U) << log[3];

  EXPECT_EQ(box.read("etc/network/interfaces.d/tonewell-eth0"), kTonewells);
  EXPECT_EQ(box.read("etc/network/interfaces"), kSetAside);
  // The owner's text is kept whole beside the changed file; the DHCP case below starts with this
  // copy and ends with it gone.
  EXPECT_EQ(box.read("etc/network/interfaces.tonewell-orig"), kOwners);
  EXPECT_EQ(box.read("etc/network/interfaces.d/wlan0"), kOwnersWlan);
  // Taken down while the owner's stanza still says how, up with Tonewell's.
  EXPECT_EQ(box.read("stub/ifdown.args"), "eth0\n");
  EXPECT_EQ(box.read("stub/ifdown.saw"), kOwners);
  EXPECT_EQ(box.read("stub/ip.args"), "-4 addr flush dev eth0\n");
  EXPECT_EQ(box.read("stub/ifup.args"), "eth0\n");
  EXPECT_EQ(box.read("stub/ifup.saw"), kSetAside);
  EXPECT_EQ(box.read("resolv.conf"), "nameserver 192.168.1.1\n");
  expectDebianIfup(box, true);
}

TEST(IfupdownInterfacesDTest, ADhcpStartLeavesTheOwnersFilesAsTheyWere) {
  if (!sandboxCanWriteEtc())
    GTEST_SKIP() << "this bubblewrap lays no overlay over /etc";
  Sandbox box;
  // The state a static start leaves, planted by hand so that this case does not depend on the
  // other one having run.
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
  // The reverse of the static case: eth0 goes down by the files that brought it up, and comes up
  // once the owner's text is back.
  EXPECT_EQ(box.read("stub/ifdown.saw"), kSetAside);
  EXPECT_EQ(box.read("stub/ifup.saw"), kOwners);
  // The name server came with the static address and must not outlive it.
  EXPECT_EQ(box.read("resolv.conf"), "");
  expectDebianIfup(box, false);
}
