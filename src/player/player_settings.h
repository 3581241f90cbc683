#pragma once

#include "common/config.h"

// Later starts: reads the player settings file, then starts the player.
void readConfig(Config& config);
