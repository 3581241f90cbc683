// SPDX-License-Identifier: MIT
#include "network/static_ip.h"

#include <gtest/gtest.h>

#include "example_network.h"

// Checks the shell script that sets a static address, and how its exit status leads back to the
// step that failed. Steps that must succeed end in an exit with a status of their own, which
// failedStaticStep turns back into an index. The pkill line has no such exit, so the script goes
// on when no udhcpc was running.
TEST(StaticIpTest, ScriptForTheExampleSettings) {
  EXPECT_EQ(staticScriptText(exampleNetwork()),
            "#!/bin/sh\n"
            "pkill udhcpc\n"
            "ifconfig eth0 192.168.1.20 netmask 255.255.255.0 broadcast 192.168.1.255 up"
            " || exit 3\n"
            "route add default gw 192.168.1.1 || exit 4\n");
}

TEST(StaticIpTest, TheExitStatusNamesTheFailedStep) {
  const struct {
    Outcome ran;
    // An index into staticScriptSteps: 3 is the ifconfig step, 4 the route step. The number is
    // compared whole, so 33 is not taken for 3.
    std::optional<size_t> step;
  } cases[] = {
      {{}, std::nullopt},
      {failedBecause("exit status 3"), 0},
      {failedBecause("exit status 4"), 1},
      {failedBecause("exit status 5"), std::nullopt},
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
  // Ties the three functions together: a step added without its status, or written differently in
  // the script, fails here.
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(failedStaticStep(failedBecause("exit status " + std::to_string(staticStepStatus(i)))),
              i);
    EXPECT_NE(staticScriptText(exampleNetwork())
                  .find(steps[i] + " || exit " + std::to_string(staticStepStatus(i)) + "\n"),
              std::string::npos);
  }
}

TEST(StaticIpTest, AStepsMessageIsOneLine) {
  EXPECT_EQ(stepMessage("SIOCSIFADDR: No such device\n"), "SIOCSIFADDR: No such device");
  EXPECT_EQ(stepMessage("ifconfig: first\nsecond\n\n"), "ifconfig: first; second");
  // Control bytes are dropped one by one, so the printable rest of an escape sequence stays as
  // text.
  EXPECT_EQ(stepMessage("bell\a and\r escape\x1b[2J\n"), "bell and escape[2J");
  EXPECT_EQ(stepMessage(""), kNoStepMessage);
  EXPECT_EQ(stepMessage("\n\n"), kNoStepMessage);
}
