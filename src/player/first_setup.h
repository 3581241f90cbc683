#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "common/config.h"

// First start: has the player list its output devices, runs the dialogue on
// the console, then builds the command line and starts the player.
void firstSetup(Config& config);

// The dialogue itself. Shows `deviceLines` as a numbered menu, reads the
// device choice (0 for none; a rejected choice is answered with "You have
// entered wrong input" and read again) and five answers from `in`, fills the
// eight player settings and appends each as a line to the file named by
// `configFile` as soon as it is known. Empty answers take the defaults; the
// additional options are written only when longer than two bytes.
// End of `in` counts as the choice 0 at the device question and as an empty
// answer later, so the dialogue always finishes.
void askPlayerSettings(const std::vector<std::string>& deviceLines, std::istream& in,
                       std::ostream& out, Config& config);
