// SPDX-License-Identifier: MIT
#include "network/eth0_manager.h"

#include <utility>

namespace {

// Other network managers and DHCP clients, as /proc names their processes
// (at most 15 characters), and as an owner knows them.
const std::pair<const char*, const char*> kOtherManagers[] = {
    {"connmand", "connman"},
    {"netifd", "netifd"},
    {"wickedd", "wicked"},
    {"dhclient", "dhclient"},
};

}  // namespace

// The detail is the first wired card in sorted order: with enp3s0 and enp4s0 it is enp3s0. With no
// card it stays empty, which findingText words differently.
Eth0Finding missingEth0Finding(const Eth0Facts& facts) {
  return {Eth0Manager::noEth0, facts.cards.empty() ? "" : facts.cards.front()};
}

// Running processes are asked before the interfaces text, so a client at work outranks a stanza.
// With udhcpc and connmand both running, the answer is udhcpc.
Eth0Finding findUnroadedManager(const Eth0Facts& facts) {
  if (isRunning(facts, "udhcpc"))
    return {Eth0Manager::udhcpc, ""};
  // The table's order decides when several run: connmand beside dhclient gives "connman", the
  // owner's name for it.
  for (const auto& [process, name] : kOtherManagers) {
    if (isRunning(facts, process))
      return {Eth0Manager::other, name};
  }
  // A stanza whose client is not running (yet, or any more).
  if (facts.ifupdownMethod == "dhcp")
    return {Eth0Manager::ifupdown, ""};
  // A "static" stanza ends here too, since only "dhcp" counts above.
  return {Eth0Manager::nobody, ""};
}

std::string findingText(const Eth0Finding& finding) {
  switch (finding.manager) {
    case Eth0Manager::noEth0:
      return finding.detail.empty() ? "no eth0: no wired card found"
                                    : "no eth0: the card is " + finding.detail +
                                          " — add net.ifnames=0 to the kernel command line";
    case Eth0Manager::nobody: return "eth0 is managed by nobody";
    case Eth0Manager::udhcpc: return "eth0 is managed by udhcpc";
    case Eth0Manager::networkManager: return "eth0 is managed by NetworkManager";
    case Eth0Manager::networkd: return "eth0 is managed by systemd-networkd";
    case Eth0Manager::dhcpcd: return "eth0 is managed by dhcpcd";
    case Eth0Manager::ifupdown:
      return "eth0 is managed by ifupdown" +
             (finding.detail.empty() ? std::string() : " with " + finding.detail);
    case Eth0Manager::other: return "eth0 is managed by " + finding.detail;
  }
  return {};
}

// Never true together with managerTakesAddress. Both are false for noEth0, for other, and for
// ifupdown with an unlisted client and no stanza of its own.
bool scriptSetsAddress(const Eth0Finding& finding) {
  switch (finding.manager) {
    case Eth0Manager::nobody:
    case Eth0Manager::udhcpc: return true;
    case Eth0Manager::ifupdown:
      // The own stanza is tested first: with it, even an empty detail or "udhcpc" leaves the
      // address to ifupdown.
      return !finding.ownStanza && (finding.detail.empty() || finding.detail == "udhcpc");
    default: return false;
  }
}

bool managerTakesAddress(const Eth0Finding& finding) {
  switch (finding.manager) {
    case Eth0Manager::networkManager:
    case Eth0Manager::networkd:
    case Eth0Manager::dhcpcd: return true;
    case Eth0Manager::ifupdown:
      // The own stanza suffices whatever the client; without it, only these two clients count.
      return finding.ownStanza || finding.detail == "dhclient" || finding.detail == "dhcpcd";
    default: return false;
  }
}
