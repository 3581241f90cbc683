// SPDX-License-Identifier: MIT
#include "network/static_address.h"

#include <gtest/gtest.h>

#include "example_network.h"
#include "network/network_settings.h"
#include "util/dotted_address.h"

TEST(StaticAddressTest, PrefixLengthOfANetmask) {
  const struct {
    const char* netmask;
    std::optional<int> length;
  } cases[] = {
      {"255.255.255.0", 24},
      {"255.255.0.0", 16},
      {"255.255.255.255", 32},
      {"0.0.0.0", 0},
      {"255.255.255.128", 25},
      {"255.254.0.0", 15},
      {"128.0.0.0", 1},
      {"255.255.255.254", 31},
      {"255.0.255.0", std::nullopt},
      {"255.255.255.1", std::nullopt},
      {"0.255.255.255", std::nullopt},
      {"255.255.255", std::nullopt},
      {"255.255.255.00", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.netmask);
    EXPECT_EQ(prefixLength(c.netmask), c.length);
  }
}

// Each setting in turn, against the answers before it: the example's values
// and their neighbours.
TEST(StaticAddressTest, AnswersThatCannotWorkAreRefusedWithTheReason) {
  const struct {
    const char* key;
    const char* word;
    const char* fault;  // nullptr: accepted
  } cases[] = {
      {kIpKey, "192.168.1.20", nullptr},
      {kIpKey, "DHCP", nullptr},
      {kIpKey, "0.0.0.0", nullptr},
      {kIpKey, "dhcp", "dhcp is neither DHCP nor an address such as 192.168.1.20"},
      {kIpKey, "192.168.001.010",
       "192.168.001.010 has a group with a leading zero, which some tools read as octal"},
      {kIpKey, "192.168.1.0", nullptr},
      {kNetmaskKey, "255.255.255.0", nullptr},
      {kNetmaskKey, "255.255.254.0", nullptr},
      {kNetmaskKey, "255.0.255.0",
       "255.0.255.0 is no netmask: its one bits are not all leading, as in 255.255.255.0"},
      {kNetmaskKey, "255.255.255.1",
       "255.255.255.1 is no netmask: its one bits are not all leading, as in 255.255.255.0"},
      {kNetmaskKey, "255.255.255.000",
       "255.255.255.000 has a group with a leading zero, which some tools read as octal"},
      {kNetmaskKey, "x", "x is no address such as 255.255.255.0"},
      {kBroadcastKey, "192.168.1.255", nullptr},
      {kBroadcastKey, "192.168.1.254",
       "192.168.1.254 is not the broadcast address of 192.168.1.20/24, which is 192.168.1.255"},
      {kBroadcastKey, "192.168.2.255",
       "192.168.2.255 is not the broadcast address of 192.168.1.20/24, which is 192.168.1.255"},
      {kBroadcastKey, "255.255.255.255",
       "255.255.255.255 is not the broadcast address of 192.168.1.20/24, which is 192.168.1.255"},
      {kDefaultRouteKey, "192.168.1.1", nullptr},
      {kDefaultRouteKey, "192.168.1.254", nullptr},
      {kDefaultRouteKey, "192.168.2.1", "192.168.2.1 is outside the network of 192.168.1.20/24"},
      {kDefaultRouteKey, "10.0.0.1", "10.0.0.1 is outside the network of 192.168.1.20/24"},
      {kDefaultRouteKey, "192.168.01.1",
       "192.168.01.1 has a group with a leading zero, which some tools read as octal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.word);
    // Takes a new example record each time, so a word accepted in one case does not become the
    // basis of the next.
    const Outcome works = networkAnswerCanWork(exampleNetwork(), c.key, c.word);
    if (c.fault)
      EXPECT_EQ(works.done ? "(accepted)" : works.reason, c.fault);
    else
      EXPECT_TRUE(works.done) << works.reason;
  }
}

// The broadcast address is judged by the address's own netmask.
TEST(StaticAddressTest, TheBroadcastAddressFollowsThePrefix) {
  NetworkConfig network = exampleNetwork();
  network.netmask = "255.255.254.0";
  EXPECT_TRUE(networkAnswerCanWork(network, kBroadcastKey, "192.168.1.255").done);
  EXPECT_FALSE(networkAnswerCanWork(network, kBroadcastKey, "192.168.0.255").done);
  EXPECT_TRUE(networkAnswerCanWork(network, kDefaultRouteKey, "192.168.0.1").done);
}

TEST(StaticAddressTest, TheRecordIsParsedOnceOrTheFirstFaultGiven) {
  const StaticAddressCheck good = checkStaticAddress(exampleNetwork());
  ASSERT_TRUE(good.address.has_value()) << good.outcome.reason;
  EXPECT_TRUE(good.outcome.done);
  // The first group is the highest byte: c0.a8.01.14 is 192.168.1.20.
  EXPECT_EQ(good.address->address, 0xc0a80114U);
  EXPECT_EQ(good.address->prefix, 24);
  EXPECT_EQ(good.address->broadcast, 0xc0a801ffU);
  EXPECT_EQ(good.address->gateway, 0xc0a80101U);
  NetworkConfig bad = exampleNetwork();
  bad.netmask = "255.0.255.0";
  // A second fault, outside the network as well; the netmask comes first and so its reason is the
  // one given.
  bad.defaultRoute = "10.0.0.1";
  const StaticAddressCheck refused = checkStaticAddress(bad);
  EXPECT_FALSE(refused.address.has_value());
  EXPECT_FALSE(refused.outcome.done);
  EXPECT_EQ(refused.outcome.reason,
            "255.0.255.0 is no netmask: its one bits are not all leading, as in 255.255.255.0");
  NetworkConfig missing = exampleNetwork();
  missing.defaultRoute.clear();
  // The reason begins with a blank because the refused word, here empty, is put in front of the
  // text.
  EXPECT_EQ(checkStaticAddress(missing).outcome.reason, " is no address such as 192.168.1.1");
  NetworkConfig dhcp;
  dhcp.ip = "DHCP";
  // DHCP is a valid answer for the address, but it leaves no static address to parse.
  EXPECT_FALSE(checkStaticAddress(dhcp).address.has_value());
}
