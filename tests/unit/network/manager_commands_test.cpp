// SPDX-License-Identifier: MIT
#include "network/manager_commands.h"

#include <gtest/gtest.h>

#include "example_network.h"

// Compares the command lines for nmcli, networkctl, dhcpcd, ifupdown and ip as plain strings, so
// no command runs and no manager is needed. The same example network goes through every builder
// that takes settings, and its netmask comes out as a prefix length. The last test covers the text
// that the profile query is expected to print, whose lines have to follow the order of the fields
// in that query.
TEST(ManagerCommandsTest, ShellQuoting) {
  EXPECT_EQ(shellQuoted("192.168.1.1"), "'192.168.1.1'");
  // An empty value still has to be a word of its own, or the next argument would take its place.
  EXPECT_EQ(shellQuoted(""), "''");
  // A single quote can't stand inside single quotes: the quoting is closed, an escaped quote is
  // added and the quoting opened again. The semicolon and what follows it stay within quotes.
  EXPECT_EQ(shellQuoted("a'b; rm -rf /"), "'a'\\''b; rm -rf /'");
}

TEST(ManagerCommandsTest, EachManagersCommandsForTheExample) {
  const std::string settings =
      "connection.interface-name eth0 connection.autoconnect yes "
      "connection.autoconnect-priority 100 ipv4.method manual ipv4.addresses '192.168.1.20/24' "
      "ipv4.gateway '192.168.1.1' ipv4.dns '192.168.1.1' ipv4.ignore-auto-dns yes";
  const struct {
    const char* name;
    std::string command;
    std::string expected;
  } cases[] = {
      {"profile query", nmProfileQuery(),
       "nmcli -g connection.interface-name,connection.autoconnect-priority,ipv4.method,"
       "ipv4.addresses,ipv4.gateway,ipv4.dns,ipv4.ignore-auto-dns connection show tonewell-eth0"},
      {"profile added", nmAddCommand(exampleNetwork()),
       "nmcli connection add type ethernet con-name tonewell-eth0 " + settings},
      {"profile changed", nmModifyCommand(exampleNetwork()),
       "nmcli connection modify tonewell-eth0 " + settings},
      {"profile up", nmUpCommand(), "nmcli connection up tonewell-eth0"},
      {"profile deleted", nmDeleteCommand(), "nmcli connection delete tonewell-eth0"},
      {"DHCP profile in memory, below every other", nmFallbackCommand(),
       "nmcli connection add save no type ethernet con-name tonewell-eth0-dhcp "
       "connection.interface-name eth0 connection.autoconnect yes "
       "connection.autoconnect-priority -999 ipv4.method auto"},
      {"networkd reload", networkdReloadCommand(), "networkctl reload"},
      {"networkd reconfigure", networkdReconfigureCommand(), "networkctl reconfigure eth0"},
      {"dhcpcd rebind", dhcpcdRebindCommand(), "dhcpcd -n eth0"},
      {"ifdown", ifdownCommand(), "ifdown eth0"},
      {"ifup", ifupCommand(), "ifup eth0"},
      {"ifup for DHCP, outside the unit", ifupDhcpCommand(),
       "if [ -d /run/systemd/system ]; then systemd-run --quiet --service-type=oneshot "
       "--property=RemainAfterExit=yes --description='eth0 given back to DHCP' ifup eth0; "
       "else ifup eth0; fi"},
      {"eth0's IPv4 addresses flushed", eth0FlushCommand(), "ip -4 addr flush dev eth0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.command, c.expected);
  }
}

// What nmcli prints for the query, one field a line in the query's order,
// when the profile holds the address: the start then changes nothing.
TEST(ManagerCommandsTest, TheProfileReportFollowsTheQuerysFields) {
  EXPECT_EQ(nmProfileReport(exampleNetwork()),
            "eth0\n100\nmanual\n192.168.1.20/24\n192.168.1.1\n192.168.1.1\nyes\n");
  NetworkConfig other = exampleNetwork();
  other.netmask = "255.255.0.0";
  EXPECT_NE(nmProfileReport(other), nmProfileReport(exampleNetwork()));
  other = exampleNetwork();
  other.defaultRoute = "192.168.1.254";
  // A new default route shows up twice, in the ipv4.gateway line and in the ipv4.dns line.
  EXPECT_EQ(nmProfileReport(other),
            "eth0\n100\nmanual\n192.168.1.20/24\n192.168.1.254\n192.168.1.254\nyes\n");
}
