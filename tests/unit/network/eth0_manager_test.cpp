// SPDX-License-Identifier: MIT
#include "network/eth0_manager.h"
#include "network/road_table.h"

#include <gtest/gtest.h>

namespace {

// Runs hand-built facts about a machine through findEth0Manager and checks which manager is named
// for eth0, the sentence reported for it, and who is to set the address. The helper gives the
// usual starting point, a machine whose one card is eth0, and the test then adds the stanza, file
// or flag a case is about. Every case in the table goes through the same checks, so a new kind of
// system needs just its facts and a row.
Eth0Facts withEth0(std::vector<std::string> running) {
  Eth0Facts facts;
  facts.eth0 = true;
  facts.cards = {"eth0"};
  facts.running = std::move(running);
  return facts;
}

}  // namespace

TEST(Eth0ManagerTest, TheSystemsOwnersRun) {
  Eth0Facts bookworm = withEth0({"NetworkManager", "systemd", "wpa_supplicant"});
  bookworm.nmLeavesIfupdownAlone = true;  // Debian's default, but no stanza for eth0
  // The flag copied from bookworm stays set. With a stanza for eth0 beside it, the finding goes to
  // ifupdown although NetworkManager is running.
  Eth0Facts debianNm = bookworm;
  debianNm.ifupdownMethod = "dhcp";
  debianNm.running = {"NetworkManager", "dhclient"};
  Eth0Facts nmUnmanaged = withEth0({"NetworkManager", "dhcpcd"});
  nmUnmanaged.nmUnmanagesEth0 = true;
  Eth0Facts bullseye = withEth0({"dhcpcd", "systemd"});
  Eth0Facts debianIfupdown = withEth0({"dhclient", "systemd"});
  debianIfupdown.ifupdownMethod = "dhcp";
  // Differs from debianIfupdown in its client: with udhcpc the script sets the address, with
  // dhclient ifupdown takes it.
  Eth0Facts tier = withEth0({"systemd", "udhcpc"});
  tier.ifupdownMethod = "dhcp";
  // Linux keeps 15 characters of a process name, so the 16 of systemd-networkd lose their last
  // letter.
  Eth0Facts networkd = withEth0({"systemd", "systemd-network"});
  networkd.networkdFileForEth0 = true;
  // networkd runs here but has no file for eth0, so udhcpc is the one found.
  Eth0Facts networkdIdle = withEth0({"systemd", "systemd-network", "udhcpc"});
  Eth0Facts stanzaAlone = withEth0({"systemd"});
  stanzaAlone.ifupdownMethod = "dhcp";
  Eth0Facts staticStanza = withEth0({"systemd"});
  staticStanza.ifupdownMethod = "static";
  // Same as staticStanza but for ifupdownOwnStanza, which alone turns the finding from nobody into
  // ifupdown.
  Eth0Facts ownStanza = withEth0({"systemd"});
  ownStanza.ifupdownMethod = "static";
  ownStanza.ifupdownOwnStanza = true;
  Eth0Facts ifupdownDhcpcd = withEth0({"dhcpcd"});
  ifupdownDhcpcd.ifupdownMethod = "dhcp";
  Eth0Facts armbian;
  armbian.cards = {"end0"};
  armbian.running = {"NetworkManager"};
  // A running DHCP client does not count without a card: the finding is still noEth0.
  Eth0Facts noCard;
  noCard.running = {"udhcpc"};

  const struct {
    const char* name;
    Eth0Facts facts;
    Eth0Manager manager;
    const char* text;
    bool script;
    // Left out of a row, this is false. Rows where both flags are false, such as connman alone,
    // expect the address to be set by neither side.
    bool handed = false;  // the address goes to the manager in its own format
  } cases[] = {
      {"Raspberry Pi OS bookworm", bookworm, Eth0Manager::networkManager,
       "eth0 is managed by NetworkManager", false, true},
      {"NetworkManager leaving ifupdown's eth0", debianNm, Eth0Manager::ifupdown,
       "eth0 is managed by ifupdown with dhclient", false, true},
      {"NetworkManager told to leave eth0", nmUnmanaged, Eth0Manager::dhcpcd,
       "eth0 is managed by dhcpcd", false, true},
      {"Raspberry Pi OS bullseye", bullseye, Eth0Manager::dhcpcd, "eth0 is managed by dhcpcd",
       false, true},
      {"Debian with ifupdown", debianIfupdown, Eth0Manager::ifupdown,
       "eth0 is managed by ifupdown with dhclient", false, true},
      {"ifupdown with udhcpc", tier, Eth0Manager::ifupdown,
       "eth0 is managed by ifupdown with udhcpc", true},
      {"systemd-networkd", networkd, Eth0Manager::networkd, "eth0 is managed by systemd-networkd",
       false, true},
      {"systemd-networkd without a file for eth0", networkdIdle, Eth0Manager::udhcpc,
       "eth0 is managed by udhcpc", true},
      {"BusyBox", withEth0({"init", "udhcpc"}), Eth0Manager::udhcpc, "eth0 is managed by udhcpc",
       true},
      {"connman", withEth0({"connmand", "udhcpc"}), Eth0Manager::udhcpc,
       "eth0 is managed by udhcpc", true},
      {"connman alone", withEth0({"connmand"}), Eth0Manager::other, "eth0 is managed by connman",
       false},
      {"dhclient alone", withEth0({"dhclient"}), Eth0Manager::other, "eth0 is managed by dhclient",
       false},
      {"a stanza whose client has ended", stanzaAlone, Eth0Manager::ifupdown,
       "eth0 is managed by ifupdown", true},
      {"Tonewell's own static stanza", ownStanza, Eth0Manager::ifupdown,
       "eth0 is managed by ifupdown", false, true},
      {"ifupdown with dhcpcd", ifupdownDhcpcd, Eth0Manager::ifupdown,
       "eth0 is managed by ifupdown with dhcpcd", false, true},
      {"a static stanza", staticStanza, Eth0Manager::nobody, "eth0 is managed by nobody", true},
      {"nothing running", withEth0({}), Eth0Manager::nobody, "eth0 is managed by nobody", true},
      {"Armbian", armbian, Eth0Manager::noEth0,
       "no eth0: the card is end0 — add net.ifnames=0 to the kernel command line", false},
      {"no wired card", noCard, Eth0Manager::noEth0, "no eth0: no wired card found", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Eth0Finding finding = findEth0Manager(c.facts);
    EXPECT_EQ(finding.manager, c.manager);
    EXPECT_EQ(findingText(finding), c.text);
    EXPECT_EQ(scriptSetsAddress(finding), c.script);
    EXPECT_EQ(managerTakesAddress(finding), c.handed);
    // Both true would mean two parties setting one address.
    EXPECT_FALSE(scriptSetsAddress(finding) && managerTakesAddress(finding));
  }
}
