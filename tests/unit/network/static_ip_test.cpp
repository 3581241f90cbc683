// SPDX-License-Identifier: MIT
#include "network/static_ip.h"

#include <gtest/gtest.h>

#include "example_network.h"
#include "network/dotted_address.h"

// Checks the parts of setting a fixed address: the test for dotted numbers, the shell script built
// from the settings, and the way back from the script's outcome to the step that failed and a
// one-line message. isDottedAddress judges one text and hasDottedSettings applies the same form to
// the four fields of a NetworkConfig. Script steps end with their own exit status, counted from 3,
// and failedStaticStep turns that status into an index counted from 0.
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
      {"010.001.000.001", true},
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

TEST(StaticIpTest, EverySettingMustBeDotted) {
  const NetworkConfig good = exampleNetwork();
  EXPECT_TRUE(hasDottedSettings(good));
  for (std::string NetworkConfig::*field :
       {&NetworkConfig::ip, &NetworkConfig::netmask, &NetworkConfig::broadcast,
        &NetworkConfig::defaultRoute}) {
    NetworkConfig bad = good;
    bad.*field = "192.168.1.256";
    EXPECT_FALSE(hasDottedSettings(bad));
  }
}

TEST(StaticIpTest, ScriptForTheExampleSettings) {
  // The pkill line has no exit of its own, so the script goes on when no udhcpc is running; a
  // failure of one of the other three commands ends it at once.
  EXPECT_EQ(staticScriptText(exampleNetwork()),
            "#!/bin/sh\n"
            "pkill udhcpc\n"
            "ifconfig eth0 192.168.1.20 netmask 255.255.255.0 broadcast 192.168.1.255 up"
            " || exit 3\n"
            "route add default gw 192.168.1.1 || exit 4\n"
            "echo nameserver 192.168.1.1 > /etc/resolv.conf || exit 5\n");
}

TEST(StaticIpTest, TheExitStatusNamesTheFailedStep) {
  const struct {
    Outcome ran;
    // Index of the failed step, or nothing when the status belongs to none. Status 3 gives 0 and 5
    // gives 2; 2 and 6 lie just outside that range, and 33 must not be read as a 3 with something
    // after it.
    std::optional<size_t> step;
  } cases[] = {
      {{}, std::nullopt},
      {failedBecause("exit status 3"), 0},
      {failedBecause("exit status 4"), 1},
      {failedBecause("exit status 5"), 2},
      // the shell could not run the script, or it was cut short
      {failedBecause("exit status 2"), std::nullopt},
      {failedBecause("exit status 6"), std::nullopt},
      {failedBecause("exit status 127"), std::nullopt},
      {failedBecause("ended by signal 9"), std::nullopt},
      {failedBecause("exit status 33"), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ran.reason);
    EXPECT_EQ(failedStaticStep(c.ran), c.step);
  }
  // Every step has a status of its own, the one the script ends with.
  const std::vector<std::string> steps = staticScriptSteps(exampleNetwork());
  // Ties three functions together: the status from staticStepStatus(i) must lead back to i and
  // must also stand directly after step i in the script. The line feed in the searched text keeps
  // "exit 3" from matching a longer number.
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(failedStaticStep(failedBecause("exit status " + std::to_string(staticStepStatus(i)))),
              i);
    EXPECT_NE(staticScriptText(exampleNetwork())
                  .find(steps[i] + " || exit " + std::to_string(staticStepStatus(i)) + "\n"),
              std::string::npos);
  }
}

TEST(StaticIpTest, AStepsMessageIsOneLine) {
  // Line feeds at the end are dropped and a single one between lines becomes "; ". Other control
  // characters vanish, but only they do: of the escape sequence \x1b[2J the printable [2J stays.
  // Text with nothing left gives kNoStepMessage.
  EXPECT_EQ(stepMessage("SIOCSIFADDR: No such device\n"), "SIOCSIFADDR: No such device");
  EXPECT_EQ(stepMessage("ifconfig: first\nsecond\n\n"), "ifconfig: first; second");
  EXPECT_EQ(stepMessage("bell\a and\r escape\x1b[2J\n"), "bell and escape[2J");
  EXPECT_EQ(stepMessage(""), kNoStepMessage);
  EXPECT_EQ(stepMessage("\n\n"), kNoStepMessage);
}
