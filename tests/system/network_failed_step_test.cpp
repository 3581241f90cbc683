// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <vector>

#include "network/static_ip.h"
#include "sandbox.h"

namespace {

const char kHostResolv[] = "nameserver 198.51.100.1\n";  // what the sandbox starts with

const char kIfconfigLine[] =
    "ifconfig eth0 192.168.1.20 netmask 255.255.255.0 broadcast 192.168.1.255 up";

}  // namespace

// A step that fails stops the script there: what came after it is not run,
// the gateway of an address that did not take never becomes the name server,
// and the debug log names the step and what it said. The start goes on to
// the player.
TEST(NetworkFailedStepTest, TheScriptStopsAtTheFailingStep) {
  const struct {
    const char* failing;  // the stand-in told to fail
    const char* message;  // what it prints on standard error
    std::vector<std::string> log;
    bool routeRun;
  } cases[] = {
      {"ifconfig",
       "SIOCSIFADDR: No such device\n",
       {"###setStaticIP start", "#setStaticIP --> script failed: exit status 3",
        std::string("#setStaticIP --> failed step: ") + kIfconfigLine +
            ": SIOCSIFADDR: No such device"},
       false},
      {"route",
       "SIOCADDRT: Network is unreachable\n",
       {"###setStaticIP start", "#setStaticIP --> script failed: exit status 4",
        "#setStaticIP --> failed step: route add default gw 192.168.1.1: SIOCADDRT: Network is "
        "unreachable"},
       true},
      {"route",
       "",
       {"###setStaticIP start", "#setStaticIP --> script failed: exit status 4",
        "#setStaticIP --> failed step: route add default gw 192.168.1.1: no message"},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.failing) + " " + c.message);
    Sandbox box;
    box.write("config/network.conf", kStaticNetworkFile);
    box.write("config/tone.conf", kDefaultPlayerFile);
    box.write(std::string("stub/") + c.failing + ".fails", c.message);
    const RunResult result = box.run({.args = {"-d", "/tmp/d.log"}});
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(box.read("resolv.conf"), kHostResolv);
    EXPECT_EQ(box.read("stub/ifconfig.args"),
              "eth0 192.168.1.20 netmask 255.255.255.0 broadcast 192.168.1.255 up\n");
    EXPECT_EQ(box.exists("stub/route.args"), c.routeRun);
    std::vector<std::string> log = debugLinesFrom(box, kStaticIpStartLine);
    ASSERT_GE(log.size(), c.log.size());
    log.resize(c.log.size());
    EXPECT_EQ(log, c.log);
    // The message still reaches the console, and the player is started.
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_FALSE(box.lines("stub/squeezelite.args").empty());
    EXPECT_TRUE(box.exists("tmp/d.log"));
  }
}
