// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "util/machine.h"

// What a running system shows about eth0 and about the programs that may
// manage it, read from /sys/class/net, /proc, /etc and /run. Each reader
// takes the machine, whose root folder a test makes a tree of its own. Only
// reads.

struct Eth0Facts {
  bool eth0 = false;               // /sys/class/net/eth0 exists
  std::vector<std::string> cards;  // wired cards (with a device, not wireless), sorted
  // Names of running processes (/proc/N/comm), sorted, once: only those
  // that run as root, or as the account of the process's own name (as
  // systemd-networkd runs as systemd-network). Any account can name a
  // process as it likes (a copy of a program, a link to one), so a name
  // alone proves nothing; a manager runs as root.
  std::vector<std::string> running;
  // NetworkManager's configuration: its unmanaged-devices names eth0; its
  // ifupdown plugin is loaded and leaves the interfaces that
  // /etc/network/interfaces defines alone (Debian's default).
  bool nmUnmanagesEth0 = false;
  bool nmLeavesIfupdownAlone = false;
  // A .network file in effect (not masked by one of the same name in a
  // folder read first) whose [Match] section matches eth0.
  bool networkdFileForEth0 = false;
  // The method of the "iface eth0 inet" stanza of /etc/network/interfaces
  // or of a file in /etc/network/interfaces.d ("dhcp", "static"...); empty
  // when there is none.
  std::string ifupdownMethod;
  // The owner's interfaces file kept aside (kInterfacesOriginal): the eth0
  // stanza in effect is the static one Tonewell wrote.
  bool ifupdownOwnStanza = false;
};

Eth0Facts readEth0Facts(const Machine& machine = thisMachine());

// True when a process called `name` is among facts.running.
bool isRunning(const Eth0Facts& facts, const std::string& name);

// The .network files in effect (not masked by one of the same name in a
// folder read first, nor by a link to /dev/null or an empty file) whose
// [Match] section matches eth0 on `machine`, as the machine names them, in
// the order of their names: systemd-networkd applies the first of them to
// eth0.
std::vector<std::string> networkdFilesForEth0(const Machine& machine = thisMachine());

// The readers' pure parts, over the text of one file.

// True when a NetworkManager configuration text has an unmanaged-devices
// entry in its [keyfile] section that names eth0 ("interface-name:eth0",
// a pattern such as "interface-name:eth*", or "*").
bool nmConfUnmanagesEth0(const std::string& text);

// What a NetworkManager configuration text says of the ifupdown plugin:
// whether it loads it (plugins= in [main]), and whether it sets managed= in
// [ifupdown] (true, false); nothing said leaves the fields empty.
struct NmIfupdown {
  std::string plugins;  // the last plugins= value, empty when none
  std::string managed;  // the last managed= value of [ifupdown], empty when none
};
NmIfupdown nmConfIfupdown(const std::string& text);

// True when a systemd-networkd .network text matches eth0: its [Match]
// section's Name= patterns (separated by blanks, shell-style, "!" before
// them turning the list into exclusions) take eth0, or it matches by other
// properties only (Type=, MACAddress=, Driver=...), which eth0 may have. A
// file without a [Match] section matches every interface.
bool networkFileMatchesEth0(const std::string& text);

// The method of the first "iface eth0 inet METHOD" stanza of an ifupdown
// interfaces text; empty when it has none.
std::string ifupdownEth0Method(const std::string& text);
