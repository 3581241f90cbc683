#include "network/static_ip.h"

void setStaticIP(NetworkConfig&, Config&) {}
