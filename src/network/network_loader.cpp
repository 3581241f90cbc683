#include "network/network_loader.h"

void loadNetworkCfg(NetworkConfig&, Config&) {}
