/*
 * Checks how a machine's files are turned into facts about who manages eth0. The first tests hand
 * configuration text straight to the parsers for NetworkManager, systemd-networkd and ifupdown.
 * The others lay out a small tree of sys, proc, etc, run and usr files in a temporary folder and
 * have readEth0Facts read it as a machine. Several of them change the tree between two readings,
 * so the order of their steps matters.
 */
#include "network/eth0_facts.h"

#include <gtest/gtest.h>
#include <pwd.h>

#include <filesystem>
#include <fstream>

#include "debian_interfaces.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The configuration files as the systems' packages ship them.
const char kDebianNmConf[] =
    "[main]\n"
    "plugins=ifupdown,keyfile\n"
    "\n"
    "[ifupdown]\n"
    "managed=false\n";
const char kNetplanEth0[] =
    "[Match]\n"
    "Name=eth0\n"
    "\n"
    "[Network]\n"
    "DHCP=ipv4\n"
    "LinkLocalAddressing=ipv6\n"
    "\n"
    "[DHCP]\n"
    "RouteMetric=100\n"
    "UseMTU=true\n";
const char kContainerHost0[] =
    "#  SPDX-License-Identifier: MIT-0\n"
    "[Match]\n"
    "Kind=veth\n"
    "Name=host0\n"
    "Virtualization=container\n"
    "\n"
    "[Network]\n"
    "DHCP=yes\n";
const char kWifiAdhoc[] =
    "[Match]\n"
    "Type=wlan\n"
    "WLANInterfaceType=ad-hoc\n"
    "\n"
    "[Network]\n"
    "LinkLocalAddressing=yes\n";
// Without a Name line, only the Kind keeps this file from matching eth0.
const char kSixToFour[] =
    "[Match]\n"
    "Kind=sit\n";

class Eth0FactsTest : public TempDirTest {
 protected:
  // Opening the stream empties a file that is already there, so a second put of the same path
  // replaces its text. It also writes through a symbolic link.
  void put(const std::string& relative, const std::string& text) {
    fs::create_directories((dir_ / relative).parent_path());
    std::ofstream(dir_ / relative) << text;
  }
  // A process of the account `uid` called `name`.
  void process(int pid, const std::string& name, unsigned uid = 0) {
    const std::string folder = "proc/" + std::to_string(pid);
    put(folder + "/comm", name + "\n");
    const std::string id = std::to_string(uid);
    // The Uid line carries four ids, as the kernel prints them: real, effective, saved and file
    // system. All four are the same account here.
    put(folder + "/status", "Name:\t" + name + "\nUmask:\t0022\nState:\tS (sleeping)\nUid:\t" + id +
                                "\t" + id + "\t" + id + "\t" + id + "\nGid:\t0\t0\t0\t0\n");
  }
  // Reads the tree anew on each call, so a test sees the files it has changed since the last one.
  Eth0Facts read() { return readEth0Facts(Machine{dir_.string()}); }
};

}  // namespace

// The value is a list parted by ";" whose names may hold wildcards, so "eth*" and "*" cover eth0.
// An entry given by hardware address does not count as naming eth0.
TEST(Eth0FactsParseTest, NetworkManagersUnmanagedDevices) {
  const struct {
    const char* text;
    bool unmanaged;
  } cases[] = {
      {kDebianNmConf, false},
      {"[keyfile]\nunmanaged-devices=interface-name:eth0\n", true},
      {"[keyfile]\nunmanaged-devices=interface-name:wlan0;interface-name:eth*\n", true},
      {"[keyfile]\nunmanaged-devices=*\n", true},
      {"[keyfile]\nunmanaged-devices=interface-name:end0\n", false},
      {"[keyfile]\nunmanaged-devices=mac:00:11:22:33:44:55\n", false},
      // only the [keyfile] section says it, and the last line holds
      {"[main]\nunmanaged-devices=interface-name:eth0\n", false},
      {"[keyfile]\nunmanaged-devices=interface-name:eth0\nunmanaged-devices=none\n", false},
      {"[keyfile]\n# unmanaged-devices=interface-name:eth0\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(nmConfUnmanagesEth0(c.text), c.unmanaged);
  }
  // The two [ifupdown] settings come back as the text written in the file, not yet judged.
  const NmIfupdown said = nmConfIfupdown(kDebianNmConf);
  EXPECT_EQ(said.plugins, "ifupdown,keyfile");
  EXPECT_EQ(said.managed, "false");
}

// Names in one line are alternatives and repeated Name lines add up, but an empty "Name=" drops
// those before it: eth0, then empty, then end0 leaves only end0. A leading "!" turns the pattern
// round. A condition on the hardware address, or no [Match] section, counts as a match.
TEST(Eth0FactsParseTest, NetworkFilesThatMatchEth0) {
  const struct {
    const char* text;
    bool matches;
  } cases[] = {
      {kNetplanEth0, true},
      {kContainerHost0, false},
      {kWifiAdhoc, false},
      {kSixToFour, false},
      {"[Match]\nName=en* eth*\n", true},
      {"[Match]\nName=end0\nName=eth0\n", true},
      {"[Match]\nName=eth0\nName=\nName=end0\n", false},
      {"[Match]\nName=!eth*\n", false},
      {"[Match]\nName=!wlan*\n", true},
      {"[Match]\nType=ether\n", true},
      {"[Match]\nMACAddress=00:11:22:33:44:55\n", true},
      {"[Network]\nDHCP=yes\n", true},
      {"[Match]\n#Name=eth0\nName=end0\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(networkFileMatchesEth0(c.text), c.matches);
  }
}

// Only an active "inet" stanza for exactly eth0 counts. The inet6 stanza, the interface eth0.2 and
// the line commented out are passed over, and an empty string means that no stanza was found.
TEST(Eth0FactsParseTest, TheEth0StanzasMethod) {
  EXPECT_EQ(ifupdownEth0Method(kDebianInterfaces), "dhcp");
  EXPECT_EQ(ifupdownEth0Method("auto eth0\niface eth0 inet static\n  address 192.168.1.20/24\n"),
            "static");
  EXPECT_EQ(ifupdownEth0Method("iface eth0 inet6 auto\niface eth0 inet manual\n"), "manual");
  EXPECT_EQ(ifupdownEth0Method("iface eth0.2 inet dhcp\n# iface eth0 inet dhcp\n"), "");
  EXPECT_EQ(ifupdownEth0Method(""), "");
}

TEST_F(Eth0FactsTest, AnEmptyTreeShowsNothing) {
  const Eth0Facts facts = read();
  EXPECT_FALSE(facts.eth0);
  EXPECT_TRUE(facts.cards.empty());
  EXPECT_TRUE(facts.running.empty());
  EXPECT_FALSE(facts.nmUnmanagesEth0);
  EXPECT_FALSE(facts.nmLeavesIfupdownAlone);
  EXPECT_FALSE(facts.networkdFileForEth0);
  EXPECT_EQ(facts.ifupdownMethod, "");
}

TEST_F(Eth0FactsTest, CardsAndProcesses) {
  // A Raspberry Pi without net.ifnames=0: end0 and the wireless card.
  put("sys/class/net/end0/device/uevent", "");
  // A device folder marks a real card, which leaves out lo and docker0. The phy80211 entry then
  // marks wlan0 as wireless, so end0 is the only card listed.
  put("sys/class/net/wlan0/device/uevent", "");
  put("sys/class/net/wlan0/phy80211/name", "phy0\n");
  put("sys/class/net/lo/type", "772\n");
  put("sys/class/net/docker0/type", "1\n");
  process(1, "systemd");
  process(512, "NetworkManager");
  process(530, "wpa_supplicant");
  // A second process of the same name: the expected list holds NetworkManager once, and its names
  // are sorted, not in order of process number.
  process(531, "NetworkManager");
  // Any other account can run a program under a name of its choosing.
  process(600, "dhcpcd", 65534);
  process(601, "connmand", 1000);
  // Folders of proc that are not named by a process number must add nothing to the running
  // programs.
  put("proc/self/comm", "reader\n");
  put("proc/sys/kernel/hostname", "x\n");
  const Eth0Facts facts = read();
  EXPECT_FALSE(facts.eth0);
  EXPECT_EQ(facts.cards, std::vector<std::string>{"end0"});
  EXPECT_EQ(facts.running,
            (std::vector<std::string>{"NetworkManager", "systemd", "wpa_supplicant"}));
  // systemd-networkd runs as its own account, where the machine has one.
  if (const passwd* networkd = ::getpwnam("systemd-network")) {
    // The kernel cuts a process's name to 15 characters, so systemd-networkd shows up without its
    // last letter. The account id comes from the machine running the test, and this part is left
    // out where that account is missing.
    process(540, "systemd-network", networkd->pw_uid);
    EXPECT_EQ(read().running, (std::vector<std::string>{"NetworkManager", "systemd",
                                                        "systemd-network", "wpa_supplicant"}));
  }
}

TEST_F(Eth0FactsTest, DebiansNetworkManagerBesideIfupdown) {
  put("sys/class/net/eth0/device/uevent", "");
  put("etc/NetworkManager/NetworkManager.conf", kDebianNmConf);
  // The main file holds no stanza of its own, so the method "dhcp" can be found only by following
  // the source pattern into interfaces.d.
  put("etc/network/interfaces", "source /etc/network/interfaces.d/*\n");
  put("etc/network/interfaces.d/eth0", "auto eth0\niface eth0 inet dhcp\n");
  const Eth0Facts facts = read();
  EXPECT_TRUE(facts.eth0);
  // managed=false with the ifupdown plugin sets this fact alone. It is kept apart from
  // nmUnmanagesEth0, which comes from the unmanaged-devices list.
  EXPECT_TRUE(facts.nmLeavesIfupdownAlone);
  EXPECT_FALSE(facts.nmUnmanagesEth0);
  EXPECT_EQ(facts.ifupdownMethod, "dhcp");
}

// The owner's file kept aside marks the static stanza as Tonewell's; a link
// or a folder of that name does not.
TEST_F(Eth0FactsTest, TheOwnersInterfacesFileKeptAside) {
  put("etc/network/interfaces", "iface eth0 inet static\n    address 192.168.1.20\n");
  EXPECT_FALSE(read().ifupdownOwnStanza);
  fs::create_symlink("interfaces", dir_ / "etc/network/interfaces.tonewell-orig");
  EXPECT_FALSE(read().ifupdownOwnStanza);
  // The link has to go first: put would write through it and replace the static stanza in
  // interfaces with the owner's text.
  fs::remove(dir_ / "etc/network/interfaces.tonewell-orig");
  put("etc/network/interfaces.tonewell-orig", kDebianInterfaces);
  const Eth0Facts facts = read();
  EXPECT_TRUE(facts.ifupdownOwnStanza);
  // The method still comes from interfaces itself; the file kept aside holds a dhcp stanza, which
  // must not be read in its place.
  EXPECT_EQ(facts.ifupdownMethod, "static");
}

TEST_F(Eth0FactsTest, LaterNetworkManagerFilesOverrideEarlierOnes) {
  put("etc/NetworkManager/NetworkManager.conf", kDebianNmConf);
  // This file sets only managed, which overrides the main file's false. The facts are therefore
  // drawn from all the files together, with conf.d after NetworkManager.conf.
  put("etc/NetworkManager/conf.d/10-managed.conf", "[ifupdown]\nmanaged=true\n");
  put("etc/NetworkManager/conf.d/99-eth0.conf",
      "[keyfile]\nunmanaged-devices=interface-name:eth0\n");
  const Eth0Facts facts = read();
  EXPECT_FALSE(facts.nmLeavesIfupdownAlone);
  EXPECT_TRUE(facts.nmUnmanagesEth0);
}

TEST_F(Eth0FactsTest, NetworkFilesInEffect) {
  // Debian's own files match no wired card.
  put("usr/lib/systemd/network/80-container-host0.network", kContainerHost0);
  put("usr/lib/systemd/network/80-wifi-adhoc.network", kWifiAdhoc);
  // The text would match eth0, but the name does not end in ".network", so the file must be
  // ignored.
  put("usr/lib/systemd/network/89-ethernet.network.example", "[Match]\nName=eth0\n");
  EXPECT_FALSE(read().networkdFileForEth0);
  // netplan's file in /run does.
  put("run/systemd/network/10-netplan-eth0.network", kNetplanEth0);
  EXPECT_TRUE(read().networkdFileForEth0);
  // An empty file of the same name in /etc masks it.
  put("etc/systemd/network/10-netplan-eth0.network", "");
  // Files of one name count as one, and the copy in /etc goes before the one in /run. Being empty,
  // it switches the file off; it is not read as a file without [Match] that would fit every card.
  EXPECT_FALSE(read().networkdFileForEth0);
}
