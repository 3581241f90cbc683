#pragma once

#include <istream>
#include <vector>

#include "common/config.h"
#include "common/settings_line.h"

// Later starts: reads the player settings file named by `configFile` into the
// eight player settings, then builds the command line and starts the player.
// A file that cannot be opened changes no setting; the player is started all
// the same. Writes nothing to the debug log.
void readConfig(Config& config);

// The player settings in the order of the file's lines, which is also the
// order in which a line is searched for key names.
std::vector<SettingField> playerSettingFields(Config& config);

// Applies every player settings line of `in` to `config`: the first key name
// found anywhere in a line decides, and the later of two lines wins.
void parsePlayerSettings(std::istream& in, Config& config);
