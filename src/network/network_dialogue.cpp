#include "network/network_dialogue.h"

void networkSetup(NetworkConfig&) {}
