#pragma once

#include "common/config.h"

// Later starts: reads the network settings file into the record.
void loadNetworkCfg(NetworkConfig& network, Config& config);
