// SPDX-License-Identifier: MIT
#include "network/manager_texts.h"

#include <gtest/gtest.h>

#include "example_network.h"

// Checks the configuration texts for systemd-networkd, dhcpcd and ifupdown as string results,
// without touching a file. For dhcpcd the text is a marked block within the owner's file, so much
// of the work here is to show that adding and removing it leaves the owner's lines as they were,
// even after a cut or an edit. For ifupdown the dhcp stanza of eth0 is rewritten in place, and the
// name server is read back from such a stanza. Input that can't be turned into a text gives
// nullopt.
TEST(ManagerTextsTest, ANetmaskWithGapsGivesNoText) {
  NetworkConfig gaps = exampleNetwork();
  gaps.netmask = "255.0.255.0";
  EXPECT_EQ(networkdFileText(gaps), std::nullopt);
  EXPECT_EQ(dhcpcdBlockText(gaps), std::nullopt);
}

TEST(ManagerTextsTest, EachManagersTextForTheExample) {
  // The prefix length /24 is the count of one bits in 255.255.255.0. DNS has the same value as
  // Gateway, since the name server is taken from the default route.
  EXPECT_EQ(networkdFileText(exampleNetwork()),
            "[Match]\n"
            "Name=eth0\n"
            "\n"
            "[Network]\n"
            "Gateway=192.168.1.1\n"
            "DNS=192.168.1.1\n"
            "\n"
            "[Address]\n"
            "Address=192.168.1.20/24\n"
            "Broadcast=192.168.1.255\n");
  EXPECT_EQ(dhcpcdBlockText(exampleNetwork()),
            "# tonewell: static address of eth0\n"
            "interface eth0\n"
            "static ip_address=192.168.1.20/24\n"
            "static routers=192.168.1.1\n"
            "static domain_name_servers=192.168.1.1\n"
            "# tonewell: end\n");
}

TEST(ManagerTextsTest, TheDhcpcdBlockComesAndGoesAlone) {
  const std::string owners = "hostname\nclientid\npersistent\noption rapid_commit\n";
  const std::string block = *dhcpcdBlockText(exampleNetwork());
  const std::string added = withOwnBlock(owners, block);
  EXPECT_EQ(added, owners + block);
  // Added again: one block, not two.
  EXPECT_EQ(withOwnBlock(added, block), owners + block);
  // The DHCP road takes out Tonewell's block and nothing else.
  EXPECT_EQ(withoutOwnBlock(added), owners);
  // Text without a block comes back byte for byte, and no line feed is added to a last line that
  // has none.
  EXPECT_EQ(withoutOwnBlock(owners), owners);
  EXPECT_EQ(withoutOwnBlock("no line feed"), "no line feed");
  // Here a line feed is added first. Without it the begin line would be joined to the owner's last
  // line and not be found again.
  EXPECT_EQ(withOwnBlock("no line feed", block), "no line feed\n" + block);
  // A block whose end line was removed by hand leaves the owner's lines.
  const std::string cut = owners + kOwnBlockBegin + "\ninterface eth0\nnoipv6\n";
  // The line noipv6 is none that the block writes, so it is the owner's. With no end line to mark
  // where the block stops, the whole text stays, the begin line included.
  EXPECT_EQ(withoutOwnBlock(cut), cut);
}

// Whatever an interrupted write or a Windows editor left of Tonewell's
// block is recognised and taken out; the owner's lines stay.
TEST(ManagerTextsTest, WhatIsLeftOfTheDhcpcdBlockIsTakenOut) {
  const std::string owners = "hostname\nclientid\n";
  const std::string block = *dhcpcdBlockText(exampleNetwork());
  // Beside the line ends, this block also lacks the domain_name_servers line, so it has to be
  // recognised without being equal to the block written today.
  const std::string crlf =
      "# tonewell: static address of eth0\r\ninterface eth0\r\nstatic "
      "ip_address=192.168.1.20/24\r\nstatic routers=192.168.1.1\r\n# tonewell: end\r\n";
  const struct {
    const char* name;
    std::string conf;
    std::string without;
  } cases[] = {
      {"the block whole", owners + block, owners},
      {"the block between the owner's lines", owners + block + "noipv6\n", owners + "noipv6\n"},
      {"saved with Windows line ends", "hostname\r\n" + crlf, "hostname\r\n"},
      {"cut after its begin line", owners + "# tonewell: static address of eth0\n", owners},
      {"cut within a line", owners + block.substr(0, 60), owners},
      {"cut within its begin line", owners + block.substr(0, 12), owners},
      {"cut before its end line", owners + block.substr(0, block.size() - 16), owners},
      {"cut within its end line", owners + block.substr(0, block.size() - 4), owners},
      {"its begin line lost, owner's lines after it",
       owners + block.substr(block.find("interface")) + "noipv6\n", owners + "noipv6\n"},
      {"its end line removed by hand, owner's lines after it",
       owners + "# tonewell: static address of eth0\ninterface eth0\nnoipv6\n",
       owners + "# tonewell: static address of eth0\ninterface eth0\nnoipv6\n"},
      {"the owner's own static lines", owners + "interface eth0\nstatic routers=10.0.0.1\n",
       owners + "interface eth0\nstatic routers=10.0.0.1\n"},
      {"the owner's last line without a line feed", owners + "#", owners + "#"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(withoutOwnBlock(c.conf), c.without);
    // Added again, the block comes once, whole, at the end, on a line of
    // its own.
    const std::string before = c.without.back() == '\n' ? c.without : c.without + "\n";
    EXPECT_EQ(withOwnBlock(c.conf, block), before + block);
  }
}

TEST(ManagerTextsTest, TheEth0StanzaMadeStatic) {
  // The lines around the dhcp stanza show what has to survive: the source line, lo, allow-hotplug,
  // and the inet6 stanza of the same interface. The hostname option belongs to the dhcp stanza and
  // goes with it.
  const std::string interfaces =
      "source /etc/network/interfaces.d/*\n"
      "\n"
      "auto lo\n"
      "iface lo inet loopback\n"
      "\n"
      "allow-hotplug eth0\n"
      "iface eth0 inet dhcp\n"
      "    hostname tonewell\n"
      "iface eth0 inet6 auto\n";
  EXPECT_EQ(ifupdownStaticText(interfaces, exampleNetwork()),
            "source /etc/network/interfaces.d/*\n"
            "\n"
            "auto lo\n"
            "iface lo inet loopback\n"
            "\n"
            "allow-hotplug eth0\n"
            "iface eth0 inet static\n"
            "    address 192.168.1.20\n"
            "    netmask 255.255.255.0\n"
            "    broadcast 192.168.1.255\n"
            "    gateway 192.168.1.1\n"
            "    dns-nameservers 192.168.1.1\n"
            "iface eth0 inet6 auto\n");
  // Only a dhcp stanza of eth0 is rewritten. One that is static already gives nullopt, as does a
  // text with no stanza at all.
  EXPECT_EQ(ifupdownStaticText("auto eth0\niface eth0 inet static\n", exampleNetwork()),
            std::nullopt);
  EXPECT_EQ(ifupdownStaticText("", exampleNetwork()), std::nullopt);
}

TEST(ManagerTextsTest, TheStaticStanzasNameServer) {
  // A name server is returned only if the stanza is for eth0, is static and has a dns-nameservers
  // option. The last three rows each miss one of these.
  const struct {
    const char* name;
    std::string interfaces;
    std::optional<std::string> expected;
  } cases[] = {
      {"Tonewell's stanza", *ifupdownStaticText("iface eth0 inet dhcp\n", exampleNetwork()),
       "nameserver 192.168.1.1\n"},
      {"another interface's", "iface eth1 inet static\n    dns-nameservers 10.0.0.1\n",
       std::nullopt},
      {"the owner's dhcp stanza", "iface eth0 inet dhcp\n    dns-nameservers 10.0.0.1\n",
       std::nullopt},
      {"a static stanza without one", "iface eth0 inet static\n    address 10.0.0.5\n",
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(staticStanzaResolvText(c.interfaces), c.expected);
  }
}
