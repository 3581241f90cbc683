// SPDX-License-Identifier: MIT
#include "network/interfaces_d.h"

#include <gtest/gtest.h>

#include <string>

#include "debian_interfaces.h"
#include "example_network.h"
#include "network/eth0_facts.h"
#include "network/manager_texts.h"

namespace {

// As Debian's installer writes it, eth0's stanza with an option and
// another stanza after it.
const std::string kDebianText =
    std::string(kDebianInterfaces) + "    hostname tonewell\n\niface wlan0 inet dhcp\n";
const char* const kDebian = kDebianText.c_str();

}  // namespace

TEST(InterfacesDTest, WhatReadsInterfacesD) {
  const struct {
    const char* text;
    bool sources;
  } cases[] = {
      {kDebian, true},
      {"source /etc/network/interfaces.d/*\n", true},
      {"source-directory /etc/network/interfaces.d\n", true},
      {"source-directory /etc/network/interfaces.d/\n", true},
      {"source-dir interfaces.d\n", true},
      {"  source interfaces.d/*\r\n", true},
      // Tonewell's file is not among those these read.
      {"source /etc/network/interfaces.d/*.cfg\n", false},
      {"source /etc/network/interfaces.d/eth0\n", false},
      {"source-directory /etc/network/other.d\n", false},
      {"# source /etc/network/interfaces.d/*\n", false},
      {"auto lo\niface lo inet loopback\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(sourcesInterfacesD(c.text), c.sources);
  }
}

TEST(InterfacesDTest, TheOwnersStanzaIsSetAsideAndPutBackByteForByte) {
  const std::optional<std::string> aside = withDhcpStanzaSetAside(kDebian);
  ASSERT_TRUE(aside);
  // Only the stanza and its options go; wlan0's dhcp stanza stays.
  EXPECT_EQ(ifupdownEth0Method(*aside), "");
  EXPECT_NE(aside->find("allow-hotplug eth0\n" + std::string(kSetAsideLine) + "\n\niface wlan0"),
            std::string::npos)
      << *aside;
  const std::string stanza = eth0StanzaText(kDebian, "dhcp").value();
  EXPECT_EQ(withDhcpStanzaPutBack(*aside, stanza), std::optional<std::string>(kDebian));
  // Where the line is gone, there is no place to put it back.
  EXPECT_FALSE(withDhcpStanzaPutBack(kDebian, stanza));
  EXPECT_FALSE(withDhcpStanzaSetAside("auto lo\niface lo inet loopback\n"));
}

TEST(InterfacesDTest, TonewellsFileHoldsTheStaticStanza) {
  const NetworkConfig network = exampleNetwork();
  const std::string text = ownInterfacesFileText(network);
  EXPECT_EQ(ifupdownEth0Method(text), "static");
  EXPECT_EQ(text.substr(text.find("iface")), staticStanzaText(network));
  EXPECT_EQ(staticStanzaResolvText(text), std::optional<std::string>("nameserver 192.168.1.1\n"));
}
