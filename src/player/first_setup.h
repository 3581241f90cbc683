#pragma once

#include "common/config.h"

// First start: asks for the player settings, stores them and starts the player.
void firstSetup(Config& config);
