// SPDX-License-Identifier: MIT
#include "player/device_listing.h"

#include <gtest/gtest.h>

#include <fstream>

// Checks the way from the player's device listing to the names offered for choice. isDeviceLine
// decides whether a line is offered, deviceName cuts the name out of such a line, and
// readDeviceLines gathers the offered lines of a whole listing, here two captured ones.
TEST(DeviceListingTest, OffersOnlyLinesThatNameAnAlsaDevice) {
  // The null device is known by the start of its line, two blanks included: "  nullx" is dropped
  // with it, while " null" with one blank is offered. Lines under three characters are dropped, so
  // "ab" fails and "abc" passes.
  const struct {
    const char* line;
    bool offered;
  } cases[] = {
      {"Output devices:", false},
      {"Outputs", false},
      {"  null                 - Discard all samples", false},
      {"  nullx                - starts like null", false},
      {" null                  - one blank only", true},
      {"", false},
      {"ab", false},
      {"abc", true},
      {"  hw:CARD=Dummy,DEV=0   - Dummy", true},
      {"output is lower case", true},
      {"  default:CARD=USB_2,DEV=0.1 - every character an ALSA name uses", true},
      {"  hw:CARD=DAC,DEV=0;id>/tmp/pwned;#\r  hw:CARD=DAC,DEV=0 - looks clean", false},
      {"  $(reboot) - command", false},
      {"  hw:0/../x - slash", false},
      {"\thw:0 - a tab stays in the name", false},
      {"  Caf\xc3\xa9 - not ASCII", false},
      {"     - nothing before the hyphen", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(isDeviceLine(c.line), c.offered);
  }
}

TEST(DeviceListingTest, DeviceNameIsTextBeforeFirstHyphenWithoutBlanks) {
  // Blanks go from the whole name and not just its ends, so a line without a hyphen runs together.
  // A hyphen inside a name also ends it: "my-dac" gives "my".
  const struct {
    const char* line;
    const char* name;
  } cases[] = {
      {"  hw:CARD=Dummy,DEV=0            - Dummy, Dummy PCM - Direct", "hw:CARD=Dummy,DEV=0"},
      {"  my-dac     - cut at the first hyphen", "my"},
      {"  no hyphen at all  ", "nohyphenatall"},
      {"\tdev\t - tabs stay", "\tdev\t"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(deviceName(c.line), c.name);
  }
}

TEST(DeviceListingTest, CapturedListingsOfferTheirTwoDevices) {
  const struct {
    const char* fixture;
    const char* card;
  } cases[] = {
      {"player-listing-dummy-card.txt", "Dummy"},
      {"player-listing-usb-dac.txt", "Audio"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    std::ifstream listing(std::string(FIXTURES_DIR) + "/" + c.fixture);
    ASSERT_TRUE(listing.is_open());
    const std::vector<std::string> devices = readDeviceLines(listing);
    // Must stop the test on a wrong size, as the lines below index both entries.
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(deviceName(devices[0]), std::string("hw:CARD=") + c.card + ",DEV=0");
    EXPECT_EQ(deviceName(devices[1]), std::string("plughw:CARD=") + c.card + ",DEV=0");
  }
}
