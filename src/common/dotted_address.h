// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "common/config.h"

// Addresses as the settings hold them, checked as text alone: the network
// questions, the player's server answer and the static address script.

// True when `text` is exactly four groups of one to three decimal digits
// joined by single dots, each group at most 255 (leading zeros allowed), with
// nothing before, between or after them.
bool isDottedAddress(const std::string& text);

// True when the address, netmask, broadcast address and default route of
// `network` are all dotted addresses: the only values that may reach the
// script, which root runs.
bool hasDottedSettings(const NetworkConfig& network);
