#include "player/first_setup.h"

void firstSetup(Config&) {}
