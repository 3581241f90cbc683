#include "player/player_settings.h"

void readConfig(Config&) {}
