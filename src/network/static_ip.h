#pragma once

#include "common/config.h"

// Applies a static address, default route and name server.
void setStaticIP(NetworkConfig& network, Config& config);
