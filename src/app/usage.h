// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// What --help prints: the command line, what a start does to the machine and
// the options.
std::string usageText();

// What a command line that is not understood prints on stderr, after the
// parser's own diagnostic: the three usage lines and that nothing changed.
std::string refusedText();

// What --version prints: the program's name and version, one line.
std::string versionText();
