// SPDX-License-Identifier: MIT
#include "appliance/dotted_settings.h"

#include <gtest/gtest.h>

#include "example_network.h"

// Spoils one address at a time in an accepted network configuration, so each field alone must
// cause the refusal.
TEST(DottedAddressTest, EverySettingMustBeDotted) {
  const NetworkConfig good = exampleNetwork();
  EXPECT_TRUE(hasDottedSettings(good));
  for (std::string NetworkConfig::*field :
       {&NetworkConfig::ip, &NetworkConfig::netmask, &NetworkConfig::broadcast,
        &NetworkConfig::defaultRoute}) {
    NetworkConfig bad = good;
    // 256 is one above an octet's highest value.
    bad.*field = "192.168.1.256";
    EXPECT_FALSE(hasDottedSettings(bad));
  }
}
