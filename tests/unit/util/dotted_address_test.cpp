// SPDX-License-Identifier: MIT
#include "util/dotted_address.h"

#include <gtest/gtest.h>

TEST(DottedAddressTest, AcceptsOnlyFourGroupsOfAtMost255) {
  const struct {
    const char* text;
    bool dotted;
  } cases[] = {
      // four groups of one to three digits, none above 255
      {"192.168.1.20", true},
      {"255.255.255.0", true},
      {"192.168.1.255", true},
      {"192.168.1.1", true},
      {"0.0.0.0", true},
      {"255.255.255.255", true},
      // a group with a leading zero, which some tools read as octal
      {"010.001.000.001", false},
      {"192.168.001.010", false},
      {"192.168.1.00", false},
      {"10.0.0.0", true},
      // a group above 255
      {"256.1.1.1", false},
      {"1.256.1.1", false},
      {"1.1.256.1", false},
      {"1.1.1.256", false},
      {"999.1.1.1", false},
      // not four non-empty groups
      {"1.1.1", false},
      {"1.1.1.1.1", false},
      {"1..1.1", false},
      {".1.1.1", false},
      {"1.1.1.", false},
      {"1.1.1.1.", false},
      // anything besides digits and dots
      {"+1.1.1.1", false},
      {"1.1.1.-1", false},
      {" 1.1.1.1", false},
      {"1.1.1.1 ", false},
      {"1.1 .1.1", false},
      {"1.1.1.1\r", false},
      {"1.1.1.1\n", false},
      {"a.b.c.d", false},
      {"1.1.1.1a", false},
      {"DHCP", false},
      {"dhcp", false},
      {"", false},
      // more than three digits in a group
      {"1.1.1.0001", false},
      {"0001.1.1.1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(isDottedAddress(c.text), c.dotted);
  }
}
