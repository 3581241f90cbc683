// SPDX-License-Identifier: MIT
#include "network/manager_commands.h"

#include "network/manager_texts.h"

namespace {

// The profile settings Tonewell owns, as nmcli takes them: bound to eth0,
// started by itself and ranked above the profiles an installation makes
// (priority 0), manual IPv4 with the gateway as the only name server.
std::string nmStaticSettings(const NetworkConfig& network) {
  const std::string address = addressWithPrefix(network).value_or("");
  return "connection.interface-name eth0 connection.autoconnect yes "
         "connection.autoconnect-priority 100 ipv4.method manual ipv4.addresses " +
         shellQuoted(address) + " ipv4.gateway " + shellQuoted(network.defaultRoute) +
         " ipv4.dns " + shellQuoted(network.defaultRoute) + " ipv4.ignore-auto-dns yes";
}

}  // namespace

std::string shellQuoted(const std::string& value) {
  std::string quoted = "'";
  for (const char c : value) {
    // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
    // and a new quote opened: it's becomes 'it'\''s'.
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

// With -g nmcli prints bare values without field names, so the order of this list is the only
// thing that tells them apart. Change it together with nmProfileReport.
std::string nmProfileQuery() {
  return std::string(
             "nmcli -g connection.interface-name,connection.autoconnect-priority,ipv4.method,"
             "ipv4.addresses,ipv4.gateway,ipv4.dns,ipv4.ignore-auto-dns connection show ") +
         kOwnProfileName;
}

std::string nmProfileReport(const NetworkConfig& network) {
  const std::string address = addressWithPrefix(network).value_or("");
  // Must follow nmStaticSettings too: 100 is its priority, and the gateway stands twice, as
  // ipv4.gateway and as ipv4.dns.
  return "eth0\n100\nmanual\n" + address + "\n" + network.defaultRoute + "\n" +
         network.defaultRoute + "\nyes\n";
}

// NetworkManager allows several profiles of one name, so this is for when none exists yet;
// nmModifyCommand changes an existing one. Both share nmStaticSettings and so end with the same
// settings.
std::string nmAddCommand(const NetworkConfig& network) {
  return std::string("nmcli connection add type ethernet con-name ") + kOwnProfileName + " " +
         nmStaticSettings(network);
}

std::string nmModifyCommand(const NetworkConfig& network) {
  return std::string("nmcli connection modify ") + kOwnProfileName + " " +
         nmStaticSettings(network);
}

std::string nmUpCommand() {
  return std::string("nmcli connection up ") + kOwnProfileName;
}

std::string nmDeleteCommand() {
  return std::string("nmcli connection delete ") + kOwnProfileName;
}

// "save no" keeps the profile in memory, and -999 lets any profile with a higher autoconnect
// priority win.
std::string nmFallbackCommand() {
  return std::string("nmcli connection add save no type ethernet con-name ") + kOwnFallbackName +
         " connection.interface-name eth0 connection.autoconnect yes "
         "connection.autoconnect-priority -999 ipv4.method auto";
}

std::string networkdReloadCommand() {
  return "networkctl reload";
}

std::string networkdReconfigureCommand() {
  return "networkctl reconfigure eth0";
}

std::string dhcpcdRebindCommand() {
  return "dhcpcd -n eth0";
}

std::string ifdownCommand() {
  return "ifdown eth0";
}

std::string ifupCommand() {
  return "ifup eth0";
}

// The directory exists only when systemd is the running init. RemainAfterExit keeps the service
// active once ifup has returned; otherwise systemd would end the service and kill the DHCP client
// ifup left running in it.
std::string ifupDhcpCommand() {
  // Without systemd (an inittab start) there is no unit to be outside of.
  return "if [ -d /run/systemd/system ]; then systemd-run --quiet --service-type=oneshot "
         "--property=RemainAfterExit=yes --description='eth0 given back to DHCP' " +
         ifupCommand() + "; else " + ifupCommand() + "; fi";
}

// The -4 leaves eth0's IPv6 addresses alone.
std::string eth0FlushCommand() {
  return "ip -4 addr flush dev eth0";
}
