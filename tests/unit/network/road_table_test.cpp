// SPDX-License-Identifier: MIT
#include "network/road_table.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "network/manager_texts.h"
#include "road_machine.h"

namespace {

// Builds small machines out of files and checks which manager is found for eth0 and how the
// finding reads. readEth0Facts collects the state of such a tree once, and both findEth0Manager
// and the detect function of each road judge those same facts. The order of roads() matters,
// because more than one manager can be running and the first road that takes the machine wins. The
// texts below are configuration files that the cases combine; this one, together with a stanza for
// eth0, makes NetworkManager leave the card to ifupdown.
const char kDebianNmConf[] = "[main]\nplugins=ifupdown,keyfile\n\n[ifupdown]\nmanaged=false\n";
// Makes eth0 ifupdown's whether it stands in the main file or in a sourced one, and a DHCP client
// found running is then named as ifupdown's client.
const char kDhcpStanza[] =
    "auto lo\niface lo inet loopback\n\nallow-hotplug eth0\niface eth0 inet dhcp\n";
// Not enough by itself to name ifupdown: the cases find ifupdown when kInterfacesOriginal lies
// beside it and nobody when it stands alone.
const char kStaticStanza[] =
    "iface eth0 inet static\n    address 192.168.1.20\n    netmask 255.255.255.0\n";
// What lets systemd-networkd count as eth0's manager; with the process running but no such file,
// the search goes on to the next candidate.
const char kNetworkFile[] = "[Match]\nName=eth0\n\n[Network]\nDHCP=ipv4\n";

class RoadTableTest : public RoadMachineTest {};

}  // namespace

TEST(RoadTableOrderTest, TheStartTriesTheRoadsInPriorityOrder) {
  std::vector<std::string> names;
  for (const Road* road : roads())
    names.push_back(road->name);
  // ifupdown before dhcpcd: a dhcpcd run by ifupdown's stanza is ifupdown's.
  EXPECT_EQ(names,
            (std::vector<std::string>{"NetworkManager", "systemd-networkd", "ifupdown", "dhcpcd"}));
  for (const Road* road : roads()) {
    SCOPED_TRACE(road->name);
    // Compares pointers, so roadOf has to return the very object in the table and not an equal
    // copy.
    EXPECT_EQ(roadOf(road->manager), road);
  }
  // Managers that can be found but have no road: callers of roadOf must expect a null pointer for
  // them.
  for (const Eth0Manager unroaded :
       {Eth0Manager::nobody, Eth0Manager::udhcpc, Eth0Manager::other, Eth0Manager::noEth0})
    EXPECT_EQ(roadOf(unroaded), nullptr);
}

// Machines as trees of files: the first road whose row takes them decides,
// and the rows before it do not.
TEST_F(RoadTableTest, TheFirstRoadThatTakesTheMachineDecides) {
  const struct {
    const char* name;
    // Names as /proc shows them in comm, which Linux cuts to 15 characters: systemd-networkd
    // appears as systemd-network.
    std::vector<const char*> processes;
    std::map<std::string, std::string> files;
    Eth0Manager manager;
    const char* text;
  } cases[] = {
      {"NetworkManager and a dhcpcd beside it",
       {"NetworkManager", "dhcpcd"},
       {},
       Eth0Manager::networkManager,
       "eth0 is managed by NetworkManager"},
      {"NetworkManager leaving ifupdown's eth0 to dhclient",
       {"NetworkManager", "dhclient"},
       {{"/etc/NetworkManager/NetworkManager.conf", kDebianNmConf},
        {"/etc/network/interfaces", kDhcpStanza}},
       Eth0Manager::ifupdown,
       "eth0 is managed by ifupdown with dhclient"},
      {"NetworkManager told to leave eth0, dhcpcd running",
       {"NetworkManager", "dhcpcd"},
       {{"/etc/NetworkManager/conf.d/eth0.conf",
         "[keyfile]\nunmanaged-devices=interface-name:eth0\n"}},
       Eth0Manager::dhcpcd,
       "eth0 is managed by dhcpcd"},
      {"systemd-networkd with a file for eth0, dhcpcd running",
       {"systemd-network", "dhcpcd"},
       {{"/etc/systemd/network/10-eth0.network", kNetworkFile}},
       Eth0Manager::networkd,
       "eth0 is managed by systemd-networkd"},
      {"systemd-networkd without a file for eth0",
       {"systemd-network", "udhcpc"},
       {},
       Eth0Manager::udhcpc,
       "eth0 is managed by udhcpc"},
      {"ifupdown's stanza run by dhcpcd",
       {"dhcpcd"},
       {{"/etc/network/interfaces", kDhcpStanza}},
       Eth0Manager::ifupdown,
       "eth0 is managed by ifupdown with dhcpcd"},
      {"ifupdown's stanza in interfaces.d",
       {"dhclient"},
       {{"/etc/network/interfaces", "source /etc/network/interfaces.d/*\n"},
        {"/etc/network/interfaces.d/eth0", kDhcpStanza}},
       Eth0Manager::ifupdown,
       "eth0 is managed by ifupdown with dhclient"},
      {"Tonewell's own static stanza",
       {},
       {{"/etc/network/interfaces", kStaticStanza}, {kInterfacesOriginal, kDhcpStanza}},
       Eth0Manager::ifupdown,
       "eth0 is managed by ifupdown"},
      {"the owner's static stanza",
       {},
       {{"/etc/network/interfaces", kStaticStanza}},
       Eth0Manager::nobody,
       "eth0 is managed by nobody"},
      {"a dhcp stanza whose client has ended, connman running",
       {"connmand"},
       {{"/etc/network/interfaces", kDhcpStanza}},
       Eth0Manager::other,
       "eth0 is managed by connman"},
      {"a dhcp stanza whose client has ended",
       {},
       {{"/etc/network/interfaces", kDhcpStanza}},
       Eth0Manager::ifupdown,
       "eth0 is managed by ifupdown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from an empty tree, since a file left by the case before could change who is found;
    // reset() would clear just commands and answers.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
    // Gives the machine an eth0 with a device behind it. Without it the finding would be noEth0
    // whatever else is running.
    put("/sys/class/net/eth0/device/uevent", "");
    int pid = 100;
    // Each process needs a number of its own, because the number names its folder under /proc: two
    // processes become 100 and 101.
    for (const char* process : c.processes)
      running(pid++, process);
    for (const auto& [file, text] : c.files)
      put(file, text);

    const Eth0Facts facts = readEth0Facts(Machine{dir_.string()});
    const Eth0Finding finding = findEth0Manager(facts);
    EXPECT_EQ(finding.manager, c.manager);
    EXPECT_EQ(findingText(finding), c.text);
    // The deciding road's row takes the machine; none before it does.
    for (const Road* road : roads()) {
      SCOPED_TRACE(road->name);
      const std::optional<Eth0Finding> detected = road->detect(facts);
      // Stops at the deciding road, as later roads may well take the machine too: with
      // NetworkManager and dhcpcd both running, the dhcpcd row is never asked.
      if (road->manager == c.manager && detected) {
        EXPECT_EQ(findingText(*detected), c.text);
        break;
      }
      // Reached for the roads before the deciding one, and for the whole table when the manager
      // found has no road, as with udhcpc or nobody.
      EXPECT_FALSE(detected);
    }
  }
}

TEST_F(RoadTableTest, NoEth0IsFoundBeforeAnyRoad) {
  // The only card has another name, so even a running NetworkManager must not be reported as
  // managing eth0.
  put("/sys/class/net/end0/device/uevent", "");
  running(100, "NetworkManager");
  const Eth0Finding finding = findEth0Manager(readEth0Facts(Machine{dir_.string()}));
  EXPECT_EQ(finding.manager, Eth0Manager::noEth0);
  EXPECT_EQ(findingText(finding),
            "no eth0: the card is end0 — add net.ifnames=0 to the kernel command line");
}
