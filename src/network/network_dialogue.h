#pragma once

#include <istream>
#include <ostream>

#include "common/config.h"

// First start: asks for the network settings on the console (standard input
// and output) and stores them; see askNetworkSettings.
void networkSetup(NetworkConfig& network);

// Asks for the address, netmask, broadcast address and default route, in that
// order. Each prompt is written to `out` on a line of its own and flushed; the
// answer is the next whitespace-separated word of `in`, so blank lines answer
// nothing and several words on one line answer several prompts. Each answer
// is stored in `network` and at once appended as its "Key=value" line to the
// file named by `network.configFile`. Nothing is validated. An address of
// exactly "DHCP" ends the dialogue after its own line. When `in` ends before
// a word is found, the dialogue stops there: no further prompt or line, and
// the fields not answered keep their values.
void askNetworkSettings(NetworkConfig& network, std::istream& in, std::ostream& out);
