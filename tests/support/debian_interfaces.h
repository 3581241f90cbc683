// SPDX-License-Identifier: MIT
#pragma once

// /etc/network/interfaces as Debian's installer writes it.
inline constexpr const char* kDebianInterfaces =
    "# This file describes the network interfaces available on your system\n"
    "# and how to activate them. For more information, see interfaces(5).\n"
    "\n"
    "source /etc/network/interfaces.d/*\n"
    "\n"
    "# The loopback network interface\n"
    "auto lo\n"
    "iface lo inet loopback\n"
    "\n"
    "# The primary network interface\n"
    "allow-hotplug eth0\n"
    "iface eth0 inet dhcp\n";
