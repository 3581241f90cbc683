#pragma once

#include "common/config.h"

// First start: asks for the network settings on the console and stores them.
void networkSetup(NetworkConfig& network);
