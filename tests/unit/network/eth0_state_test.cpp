// SPDX-License-Identifier: MIT
#include "network/eth0_state.h"

#include <gtest/gtest.h>

#include "example_network.h"

// Checks that eth0Holds accepts eth0 only when the address with its prefix, the default route and
// the name server all match the example network. The command outputs and the resolv.conf text are
// passed in as strings, so no case depends on the network of the machine running the test.
TEST(Eth0StateTest, TheAddressTheRouteAndTheNameServerMustAllBeThere) {
  // With -o, ip prints each record on one line and puts a backslash where a line break would be.
  const std::string address =
      "2: eth0    inet 192.168.1.20/24 brd 192.168.1.255 scope global eth0\\       valid_lft "
      "forever preferred_lft forever\n";
  const std::string route = "default via 192.168.1.1 dev eth0 proto static metric 100\n";
  const std::string resolv = "# written by the manager\nnameserver 192.168.1.1\n";
  const struct {
    const char* name;
    std::string addresses;
    std::string routes;
    // nullopt leaves the name server out of the check, while an empty text fails it.
    std::optional<std::string> resolv;
    bool holds;
  } cases[] = {
      {"all three", address, route, resolv, true},
      {"resolv.conf kept by another program", address, route, std::nullopt, true},
      {"a second address beside it",
       "2: eth0    inet 10.0.2.15/24 scope global dynamic eth0\n" + address, route, resolv, true},
      {"no address", "", route, resolv, false},
      {"the lease's address", "2: eth0    inet 192.168.1.57/24 brd 192.168.1.255 scope global\n",
       route, resolv, false},
      {"another prefix", "2: eth0    inet 192.168.1.20/16 scope global eth0\n", route, resolv,
       false},
      {"an address that begins the same", "2: eth0    inet 192.168.1.201/24 scope global eth0\n",
       route, resolv, false},
      {"no route", address, "", resolv, false},
      {"the route through another gateway", address, "default via 192.168.1.254 dev eth0\n", resolv,
       false},
      {"the route on another card", address, "default via 192.168.1.1 dev wlan0\n", resolv, false},
      {"another name server", address, route, "nameserver 198.51.100.1\n", false},
      {"no name server", address, route, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(eth0Holds(exampleNetwork(), c.addresses, c.routes, c.resolv), c.holds);
  }
  EXPECT_EQ(eth0AddressQuery(), "ip -4 -o addr show dev eth0");
  EXPECT_EQ(defaultRouteQuery(), "ip -4 route show default");
}
