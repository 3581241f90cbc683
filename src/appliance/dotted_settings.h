// SPDX-License-Identifier: MIT
#pragma once

#include "appliance/config.h"

// True when the address, netmask, broadcast address and default route of
// `network` are all dotted addresses: the only values that may reach the
// script, which root runs.
bool hasDottedSettings(const NetworkConfig& network);
